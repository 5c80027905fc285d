/*
 * Drives the main window through Restore and Preview as a user would, against a FAT16 photo volume
 * that initTestCase finds once and that every test then reuses through form_ and image_. Each test
 * picks a kind's list through Fill and selects finds. It queues answers in a DialogScript before
 * clicking, then checks the messages seen, the files written and whether the window went idle
 * again. Written files are checked against the volume's manifest through HoldsFind. Tests also set
 * globals such as RestoreFolder, TempFolder and ShowNote, so each one sets those it relies on
 * before acting.
 */
#include "RestorePreviewTest.h"

#include "BrowseSupport.h"

#include "discovery/FindPreparation.h"
#include "recovery/PreviewFile.h"
#include "recovery/WriteFind.h"
#include "settings/RegUnit.h"
#include "shell/KindTab.h"
#include "shell/LinkLabel.h"
#include "shell/Unit1.h"
#include "volume/Unit0.h"

#include <QAction>
#include <QComboBox>
#include <QListWidget>
#include <QProgressBar>
#include <QTest>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The name keys both the image and its manifest. initTestCase expects seven finds on it, and the
// restores below count three JPEGs and two PNGs among them.
constexpr const char* Volume = "fat16_c2k";

// The message text for a count of failed writes: NotWritten(1) reads "TForm4a: 1 file(s) could not
// be written!".
QString NotWritten(int count)
{
    return QStringLiteral("TForm4a: %1 file(s) could not be written!").arg(count);
}

// The source picture a find came from, used for the pixel comparison.
std::string PicturePath(const VolumeFile& file)
{
    return PhotoVolumeFolder() + "/pictures/" + file.Name;
}

// The bytes a find's run takes on the volume of image, as its own preparation measures them.
std::size_t RunBytesOf(const std::string& image)
{
    const PreparedFind prepared = PrepareFind(VolumeSource::Open(image));
    // With no volume prepared the length is 0, so a zero-byte range of the image is compared.
    return prepared.Volume ? static_cast<std::size_t>(FindRunBytes(prepared.Volume->Layout())) : 0;
}

// What a restored or preview file of find `file` must hold: the run's bytes for a JPEG, the
// original's pixels otherwise.
bool HoldsFind(const std::string& written, const std::string& image, const VolumeFile& file)
{
    // A JPEG must match, byte for byte, as many image bytes from the find's offset as the run
    // length. Other kinds only need the same pixels as their source picture.
    if (file.Kind == "jpg")
        return ReadFileBytes(written) == ReadFileRange(image, file.Offset, static_cast<std::size_t>(RunBytesOf(image)));
    return SamePixels(written, PicturePath(file));
}

} // namespace

void RestorePreviewTest::initTestCase()
{
    image_ = VolumeImage(Volume);
    // An empty manifest would leave every later comparison with nothing to compare against, so the
    // class stops here.
    QVERIFY2(!ReadManifest(Volume).empty(), "the photo volumes were not built");
    form_ = std::make_unique<TForm1>();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    // The find runs once for the whole class, and every test below lists and restores from these
    // finds.
    QVERIFY(FindOnImage(*form_, image_, QStringLiteral("FAT16")));
    QCOMPARE(form_->Finds->TotalCount(), 7);
}

void RestorePreviewTest::cleanupTestCase()
{
    // The window is destroyed while the application still exists.
    form_.reset();
}

void RestorePreviewTest::Fill(const char* kind)
{
    // Any kind other than "jpg" or "gif" falls to the PNG link.
    LinkLabel* link = std::string(kind) == "jpg" ? form_->JPGLabel3 : std::string(kind) == "gif" ? form_->GIFLabel3 : form_->PngLabel3;
    QTest::mouseClick(link, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
}

void RestorePreviewTest::restoreWritesTheSelectedFindsOfEachKind()
{
    const auto files = ReadManifest(Volume);
    // ShowNote is set both in memory and in the settings, so that turning it off can be checked in
    // both places.
    ShowNote = true;
    WriteRegBool(HKEY_CURRENT_USER, SettingsKeyPath, "ShowNote", true);

    // JPEG: every find, into a folder made by the restore; the note is turned off on the way.
    const std::string jpgFolder = FreshFolder("restore_jpg") + "/made";
    RestoreFolder = jpgFolder;
    Fill("jpg");
    QTest::mouseClick(form_->SelectLabel, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    {
        DialogScript script;
        // Answers are consumed in order: yes to the restore question, the note answered with true
        // (which the checks below show turns the note off), then the result closed.
        script.Yes().Note(true).Close();
        ClickPair(form_.get(), "Button2");
        // Left() of 0 means every queued answer was used, so no box was skipped.
        QCOMPARE(script.Left(), 0u);
        QCOMPARE(script.Seen.last(), Restored(3));
    }
    const auto jpgs = DeletedOfKind(files, "jpg");
    QCOMPARE(FilesIn(jpgFolder), 3);
    // Restored files are named "Image N.jpg", with N counting from 1 in the order of the deleted
    // JPEG finds.
    for (std::size_t i = 0; i < jpgs.size(); ++i)
        QVERIFY(HoldsFind(jpgFolder + "/Image " + std::to_string(i + 1) + ".jpg", image_, jpgs[i]));
    QVERIFY(!ShowNote);
    QVERIFY(!ReadRegBool(HKEY_CURRENT_USER, SettingsKeyPath, "ShowNote"));
    // The window is idle again.
    QVERIFY(!::OperationRunning);
    QVERIFY(form_->ProgressBar->isHidden());
    QCOMPARE(form_->Button2Label->text(), QStringLiteral("Restore"));
    QVERIFY(form_->Button1A->isEnabled() && form_->DriveBox->isEnabled() && form_->GIFLabel3->isEnabled()
            && form_->GIFTab->isEnabled());

    // GIF: only the second find is selected, and a folder in the way of the first is reported
    // on its own, not counted. No note any more.
    const std::string gifFolder = FreshFolder("restore_gif");
    // A directory under the first output name makes that one write fail.
    fs::create_directory(gifFolder + "/Image 1.gif");
    RestoreFolder = gifFolder;
    Fill("gif");
    ClickItem(form_->PreviewList, 1, Qt::ControlModifier);
    {
        DialogScript script;
        // With the note now off there is no note box: the question, the result and a separate
        // not-written message.
        script.Yes().Close().Close();
        ClickPair(form_.get(), "Button2");
        QCOMPARE(script.Left(), 0u);
        // mid(1) skips the question, leaving the result and the failure message.
        QCOMPARE(script.Seen.mid(1), QStringList({Restored(1), NotWritten(1)}));
    }
    const auto gifs = DeletedOfKind(files, "gif");
    QVERIFY(HoldsFind(gifFolder + "/Image 2.gif", image_, gifs[1]));
    QVERIFY(fs::is_directory(gifFolder + "/Image 1.gif"));

    // PNG through the list's menu, replacing a file of the same name without asking.
    const std::string pngFolder = FreshFolder("restore_png");
    // A stale file under the same name must be replaced with no extra question.
    std::ofstream(pngFolder + "/Image 1.png") << "old";
    RestoreFolder = pngFolder;
    Fill("png");
    QTest::mouseClick(form_->SelectLabel, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    {
        DialogScript script;
        script.Yes().Close();
        // The list's menu action, instead of the button, starts the same restore.
        form_->RestoreItem->trigger();
        QCOMPARE(script.Seen.last(), Restored(2));
    }
    const auto pngs = DeletedOfKind(files, "png");
    for (std::size_t i = 0; i < pngs.size(); ++i)
        QVERIFY(HoldsFind(pngFolder + "/Image " + std::to_string(i + 1) + ".png", image_, pngs[i]));
}

void RestorePreviewTest::stopEndsTheRestore_data()
{
    QTest::addColumn<bool>("throughMenu");
    // The same stop is reached through the button and through the menu item.
    QTest::newRow("Stop button") << false;
    QTest::newRow("menu item") << true;
}

void RestorePreviewTest::stopEndsTheRestore()
{
    QFETCH(bool, throughMenu);
    const std::string folder = FreshFolder("restore_stop");
    RestoreFolder = folder;
    Fill("jpg");
    QTest::mouseClick(form_->SelectLabel, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));

    // Stop as soon as the first file is there; note what the window offers meanwhile.
    bool stopped = false;
    bool lockedAsItShould = false;
    // A zero-interval timer fires only when the restore lets events through, so the lambda
    // inspects the window mid-run.
    QTimer watcher;
    connect(&watcher, &QTimer::timeout, this, [&] {
        // Acts once, as soon as the first file exists.
        if (stopped || FilesIn(folder) == 0)
            return;
        stopped = true;
        // While running, the button reads Stop and the find, drive, kind and select controls are
        // disabled. The list stays enabled and the progress bar shows.
        lockedAsItShould = form_->Button2Label->text() == QStringLiteral("Stop") && !form_->Button1A->isEnabled()
            && !form_->DriveBox->isEnabled() && !form_->JPGLabel3->isEnabled() && !form_->SelectLabel->isEnabled()
            && !form_->JPGTab->isEnabled() && form_->PreviewList->isEnabled() && form_->ProgressBar->isVisible();
        if (throughMenu)
            form_->RestoreItem->trigger();
        else
            ClickPair(form_.get(), "Button2");
    });
    watcher.start(0);
    DialogScript script;
    // Yes to the restore, yes to the cancel confirmation, then the result closed.
    script.Yes().Yes().Close();
    ClickPair(form_.get(), "Button2");

    QVERIFY(stopped);
    QVERIFY(lockedAsItShould);
    QCOMPARE(script.Left(), 0u);
    QVERIFY(script.Seen.at(1).endsWith("Are you sure you wish to cancel this operation?"));
    const int written = FilesIn(folder);
    // The stop lands after at least one file and before all three.
    QVERIFY(written >= 1 && written < 3);
    // The result reports exactly the files that were written.
    QCOMPARE(script.Seen.last(), Restored(written));
    QVERIFY(!::OperationRunning);
    QCOMPARE(form_->Button2Label->text(), QStringLiteral("Restore"));
}

void RestorePreviewTest::selectionChangedDuringTheRestore_data()
{
    QTest::addColumn<bool>("deselectLast");
    QTest::newRow("last item deselected") << true;
    QTest::newRow("last item selected") << false;
}

// The selection is read as the loop reaches each item, though the threads may have read the
// finds ahead: an item deselected meanwhile is not written, one selected meanwhile is.
void RestorePreviewTest::selectionChangedDuringTheRestore()
{
    QFETCH(bool, deselectLast);
    const std::string folder = FreshFolder(deselectLast ? "restore_deselect" : "restore_select");
    RestoreFolder = folder;
    Fill("jpg");
    QListWidget* list = form_->PreviewList;
    ClickItem(list, 0);
    // Rows 0 and 1 are selected. With deselectLast, row 2 is Ctrl-clicked as well, so the later
    // click on it deselects it; otherwise that click selects it.
    ClickItem(list, 1, Qt::ControlModifier);
    if (deselectLast)
        ClickItem(list, 2, Qt::ControlModifier);

    bool changed = false;
    QTimer watcher;
    connect(&watcher, &QTimer::timeout, this, [&] {
        if (changed || FilesIn(folder) == 0)
            return;
        changed = true;
        // Row 2 is toggled once the first file is written, before the loop reaches row 2.
        ClickItem(list, 2, Qt::ControlModifier);
    });
    watcher.start(0);
    DialogScript script;
    script.Yes().Close();
    ClickPair(form_.get(), "Button2");

    QVERIFY(changed);
    const bool lastWritten = !deselectLast;
    // For example, with deselectLast only rows 0 and 1 are written, giving Restored(2) and no
    // "Image 3.jpg".
    QCOMPARE(script.Seen.last(), Restored(lastWritten ? 3 : 2));
    QCOMPARE(FilesIn(folder), lastWritten ? 3 : 2);
    QCOMPARE(fs::exists(folder + "/Image 3.jpg"), lastWritten);
    const auto jpgs = DeletedOfKind(ReadManifest(Volume), "jpg");
    for (std::size_t i = 0; i < (lastWritten ? 3u : 2u); ++i)
        QVERIFY(HoldsFind(folder + "/Image " + std::to_string(i + 1) + ".jpg", image_, jpgs[i]));
}

void RestorePreviewTest::restoreFolderMissingOrRefused()
{
    Fill("jpg");
    // Everything is selected, so each refusal below has finds it could have restored.
    QTest::mouseClick(form_->SelectLabel, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));

    // Only the last level is made: a missing parent is reported and nothing is asked.
    RestoreFolder = FreshFolder("restore_missing") + "/no/such";
    {
        DialogScript script;
        script.Close();
        ClickPair(form_.get(), "Button2");
        QCOMPARE(script.Seen, QStringList({"TForm4a: Folder to save restored files does not exist!"}));
    }
    // The missing parent stops the restore before anything is created.
    QVERIFY(!fs::exists(RestoreFolder));

    // "No" writes nothing; the folder made before the question stays.
    RestoreFolder = FreshFolder("restore_no") + "/made";
    {
        DialogScript script;
        // Only the question is answered: No ends it with no further message.
        script.No();
        ClickPair(form_.get(), "Button2");
        QCOMPARE(script.Seen, QStringList({"TForm4b: Restore selected files?"}));
    }
    QVERIFY(fs::is_directory(RestoreFolder));
    QCOMPARE(FilesIn(RestoreFolder), 0);

    // Nothing selected: asked, then nothing restored.
    QTest::mouseClick(form_->DeSelectLabel, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    {
        DialogScript script;
        script.Yes().Close();
        ClickPair(form_.get(), "Button2");
        QCOMPARE(script.Seen.last(), Restored(0));
    }
}

void RestorePreviewTest::previewWritesTheTopmostSelectedFind_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("doubleClick");
    QTest::newRow("jpg, two selected, menu") << QStringLiteral("jpg") << false;
    QTest::newRow("gif, double-click") << QStringLiteral("gif") << true;
    QTest::newRow("png, double-click") << QStringLiteral("png") << true;
}

void RestorePreviewTest::previewWritesTheTopmostSelectedFind()
{
    QFETCH(QString, kind);
    QFETCH(bool, doubleClick);
    const std::string ending = kind.toStdString();
    // Both modes preview row 1, the second deleted find of the kind.
    const VolumeFile second = DeletedOfKind(ReadManifest(Volume), ending).at(1);
    const auto imageKind = KindOfCaption("." + ending);
    const std::string path = PreviewFilePath(TempFolder, *imageKind);
    // A stale preview is written first, so the check shows it was overwritten.
    std::ofstream(path) << "stale";

    // Records the file URLs the preview asks to open.
    UrlRecorder viewer({QStringLiteral("file")});
    Fill(ending.c_str());
    QListWidget* list = form_->PreviewList;
    if (doubleClick) {
        // A double-click is a click and a second press that the system marks as double.
        const QPoint at = list->visualItemRect(list->item(1)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    } else {
        // Two selected: the one nearer the top is previewed.
        ClickItem(list, 1);
        // Rows 1 and 2 are selected, and row 1, the one nearer the top, must be previewed.
        ClickItem(list, 2, Qt::ControlModifier);
        form_->PreviewItem->trigger();
    }
    // Exactly one open, of the preview file.
    QCOMPARE(viewer.Opened, QList<QUrl>({QUrl::fromLocalFile(QString::fromStdString(path))}));
    QVERIFY(HoldsFind(path, image_, second));
}

void RestorePreviewTest::previewOfARejectedFindOrAnUnwritableFile()
{
    UrlRecorder viewer({QStringLiteral("file")});
    // A list whose GIF key points at a JPEG's cluster: the GIF class rejects it, silently, and the
    // previous preview.gif is gone.
    const std::string gifPreview = PreviewFilePath(TempFolder, ImageKind::Gif);
    std::ofstream(gifPreview) << "stale";
    const std::string findList = FreshFolder("preview_findlist") + "/FindList.txt";
    // The GIF key is given a JPEG's first cluster and the PNG key a real PNG's cluster, so only
    // the GIF entry is mismatched.
    std::ofstream(findList) << "[Gif]\nImage 1.gif=" << DeletedOfKind(ReadManifest(Volume), "jpg").at(0).FirstCluster
                            << "\n[Png]\nImage 1.png=" << DeletedOfKind(ReadManifest(Volume), "png").at(0).FirstCluster << "\n";
    // The scanned finds are kept aside and put back at the end for the tests that follow.
    auto scanned = std::move(form_->Finds);
    form_->Finds = std::make_unique<FoundImages>(findList, form_.get());
    Fill("gif");
    {
        DialogScript script;
        form_->PreviewItem->trigger();
        // The rejection shows no message at all.
        QVERIFY(script.Seen.isEmpty());
    }
    QVERIFY(!fs::exists(gifPreview));

    // A preview file that cannot be written is reported.
    const std::string pngPreview = PreviewFilePath(TempFolder, ImageKind::Png);
    fs::remove_all(pngPreview);
    // A directory at the preview path makes writing the preview fail.
    fs::create_directory(pngPreview);
    Fill("png");
    {
        DialogScript script;
        script.Close();
        form_->PreviewItem->trigger();
        QCOMPARE(script.Seen, QStringList({NotWritten(1)}));
    }
    fs::remove_all(pngPreview);

    // A shared temporary folder whose private folder name someone else took: no preview is
    // written, and the message names the folder that is in the way.
    const std::string kept = TempFolder;
    const std::string shared = FreshFolder("shared_temp") + "/";
    // Full permissions with the sticky bit make the folder look shared.
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    // A plain file takes the private folder's name.
    std::ofstream(PrivatePreviewFolder(shared)) << "someone else's";
    TempFolder = shared;
    {
        DialogScript script;
        script.Close();
        form_->PreviewItem->trigger();
        QCOMPARE(script.Seen, QStringList({QStringLiteral("TForm4a: The preview was not written: the temporary folder is shared, and your "
                                                          "private folder in it is not safe: ")
                                           + QString::fromStdString(PrivatePreviewFolder(shared))}));
    }
    // TempFolder is put back before the viewer check. None of the three cases may open anything.
    TempFolder = kept;
    QVERIFY(viewer.Opened.isEmpty());
    form_->Finds = std::move(scanned);
}

void RestorePreviewTest::previewWithoutAViewerSaysSo()
{
    // The desktop has nothing for PNG pictures: the preview is written, nothing is started, and
    // the message names the file.
    UseImageViewer(false);
    UrlRecorder viewer({QStringLiteral("file")});
    Fill("png");
    ClickItem(form_->PreviewList, 0);
    DialogScript script;
    script.Close();
    form_->PreviewItem->trigger();
    // The viewer is turned back on before any comparison, since a failing QCOMPARE returns and
    // would leave it off for later tests.
    UseImageViewer(true);
    const std::string path = PreviewFilePath(TempFolder, ImageKind::Png);
    QCOMPARE(script.Left(), 0u);
    QCOMPARE(script.Seen.size(), 1);
    // Zero-width spaces the message may hold are removed before comparing.
    QCOMPARE(script.Seen.first().remove(QChar(0x200B)),
             QStringLiteral("TForm4a: No application on this computer opens this file:\n") + QString::fromStdString(path));
    QVERIFY(viewer.Opened.isEmpty());
    QVERIFY(fs::exists(path));
}

void RestorePreviewTest::sameVolumeFolderIsQuestioned()
{
    // Mounting through ntfs-3g needs root and /dev/fuse, so the test skips without them.
    if (::geteuid() != 0 || !fs::exists("/dev/fuse"))
        QSKIP("needs root and FUSE to mount an NTFS volume through ntfs-3g");
    const auto files = ReadManifest("ntfs_c4k");
    if (files.empty())
        QSKIP("no NTFS photo volume");
    const std::string scratch = FreshFolder("same_volume");
    const std::string copy = scratch + "/volume.img";
    const std::string mount = scratch + "/mnt";
    // The mount and the writes work on a copy, leaving the shared image untouched.
    fs::copy_file(VolumeImage("ntfs_c4k"), copy);
    fs::create_directory(mount);
    if (!Run("ntfs-3g '" + copy + "' '" + mount + "'"))
        QSKIP("ntfs-3g could not mount the volume");
    // The destructor unmounts on every exit, including a failed check that returns early.
    struct Unmount {
        std::string Mount;
        ~Unmount() { Run("umount '" + Mount + "'"); }
    } unmount{mount};

    // The find runs on the mounted copy, so the restore folder lies on the scanned drive.
    QVERIFY(FindOnImage(*form_, copy, QStringLiteral("NTFS")));
    RestoreFolder = mount + "/restored";
    Fill("jpg");
    QTest::mouseClick(form_->SelectLabel, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    const QString question = QStringLiteral(
        "TForm4b: The restore folder is on the scanned drive: writing there can overwrite pictures not yet recovered. "
        "Choose a folder on another drive. Restore anyway?");
    {
        DialogScript script;
        script.No();
        ClickPair(form_.get(), "Button2");
        QCOMPARE(script.Seen, QStringList({question}));
    }
    QVERIFY(!fs::exists(RestoreFolder)); // nothing written, not even the folder

    const int jpgs = static_cast<int>(DeletedOfKind(files, "jpg").size());
    {
        DialogScript script;
        // Yes to the same-volume question, yes to the restore question, then the result closed.
        script.Yes().Yes().Close();
        ClickPair(form_.get(), "Button2");
        QCOMPARE(script.Seen.first(), question);
        QCOMPARE(script.Seen.last(), Restored(jpgs));
    }
    QCOMPARE(FilesIn(RestoreFolder), jpgs);

    // A folder on another volume is not questioned.
    RestoreFolder = FreshFolder("same_volume_elsewhere");
    {
        DialogScript script;
        script.Yes().Close();
        ClickPair(form_.get(), "Button2");
        // A folder elsewhere goes straight to the usual restore question.
        QCOMPARE(script.Seen.first(), QStringLiteral("TForm4b: Restore selected files?"));
    }
}
