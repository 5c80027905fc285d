// The main window driven as a user drives it: clicks on its real controls, modal questions
// answered from timers, Finds on real volumes compared with quillory-cli.
#include "MainWindowRulesTest.h"
#include "MainWindowTestSupport.h"
#include "TextFitTest.h"

#include "imaging/PixelBitmap.h"
#include "settings/LanguageFiles.h"
#include "settings/RegUnit.h"
#include "shell/LinkLabel.h"
#include "shell/PictureImage.h"
#include "shell/SingleInstance.h"
#include "shell/dialogs/MessageDialogs.h"
#include "shell/dialogs/Unit4b.h"
#include "support/Commands.h"
#include "volume/Unit0.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <array>
#include <cstdlib>

#include <sys/fsuid.h>
#include <sys/stat.h>

namespace {

// Find lines in the order of discovery, grouped as FoundList keeps them: by section, the sections
// in the order their first find came.
QStringList InSections(const QStringList& lines)
{
    // Groups the lines in two passes: the first pass collects each section name (the text before
    // the first tab) in the order it first appears, and the second pass emits each section's lines
    // in their original order. For example, "Jpg\ta", "Png\tb", "Jpg\tc" gives the sections Jpg
    // and Png and the result "Jpg\ta", "Jpg\tc", "Png\tb".
    QStringList sections;
    for (const QString& line : lines)
        if (!sections.contains(line.section(QLatin1Char('\t'), 0, 0)))
            sections.append(line.section(QLatin1Char('\t'), 0, 0));
    QStringList grouped;
    for (const QString& section : sections)
        for (const QString& line : lines)
            if (line.section(QLatin1Char('\t'), 0, 0) == section)
                grouped.append(line);
    return grouped;
}

// Takes the list by value so the caller's list keeps its order; comparing two sorted copies checks
// the same finds regardless of the order they came in.
QStringList Sorted(QStringList lines)
{
    lines.sort();
    return lines;
}

// Reads the expected text from the language file in the source tree, so the expectations follow
// whatever that file says.
QString LanguageFileText(const char* file, const char* section, const char* key, const char* english)
{
    QFile language(QStringLiteral(QUILLORY_SOURCE_DIR "/src/shell/languages/") + file);
    // An unreadable file yields a text no label shows, so the comparison that uses it fails
    // instead of passing on an empty string.
    if (!language.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read ") + file;
    return QString::fromStdString(LookUpLanguageText(ParseLanguageText(language.readAll().toStdString()), section, key, english));
}

// The drive box's texts in list order, each as "path (kind)", e.g. "/dev/loop3 (FAT32)".
QStringList Entries(const TForm1& form)
{
    QStringList entries;
    for (int i = 0; i < form.DriveBox->count(); ++i)
        entries.append(form.DriveBox->itemText(i));
    return entries;
}

// What the window shows of a Find's results, to see that a failed Find left them alone.
struct Results {
    QStringList Finds;
    QStringList Counts;
    // The total count over the three thumbnail lists, not the thumbnails themselves.
    qsizetype Thumbnails = 0;
    // The defaulted comparison checks all three members, so a failed Find must leave the finds,
    // the four count labels and the thumbnail total exactly as they were.
    friend bool operator==(const Results&, const Results&) = default;
};

Results ResultsOf(const TForm1& form)
{
    // The counts are taken in the order JPG, GIF, PNG, summary.
    return {WindowFinds(form),
            {form.JPGLabel2->text(), form.GIFLabel2->text(), form.PngLabel2->text(), form.SummaryLabel2->text()},
            form.JpgList.size() + form.GifList.size() + form.PngList.size()};
}

bool ShowsEmptyFrame(const QLabel* view)
{
    // Samples four pixels of the 100 by 100 picture: black at (0,0) and (99,99), white at (1,1)
    // and the centre (50,50), which fits a one-pixel black border around white.
    const QImage image = view->pixmap().toImage();
    return image.size() == QSize(100, 100) && image.pixel(0, 0) == qRgb(0, 0, 0) && image.pixel(99, 99) == qRgb(0, 0, 0)
        && image.pixel(50, 50) == qRgb(255, 255, 255) && image.pixel(1, 1) == qRgb(255, 255, 255);
}

// Passes everything a scan shows on to the window, and keeps a copy of every thumbnail the scan
// made, by kind, in the order it came.
class ThumbnailWitness : public FoundView {
public:
    // Holds a reference, so the form must outlive the witness; the test puts the form back as the
    // view before either goes away.
    explicit ThumbnailWitness(TForm1& form) : form_(form) {}

    // Indexed by the numeric value of ImageKind, so each kind used here must have a value below 3.
    std::array<QList<QImage>, 3> Thumbnails;

    // The first three overrides only forward to the window, so the scan looks the same as without
    // the witness.
    bool ShowsPictures() const override { return form_.ShowsPictures(); }
    void ShowLatestFind(ImageKind kind, const PixelBitmap& picture) override { form_.ShowLatestFind(kind, picture); }
    void ShowCount(ImageKind kind, std::int32_t count) override { form_.ShowCount(kind, count); }
    void AddThumbnail(ImageKind kind, const PixelBitmap& thumbnail) override
    {
        // Keeps the converted image first and then hands the original bitmap to the window, so the
        // window still makes its own entry.
        Thumbnails[static_cast<std::size_t>(kind)].append(ToQImage(thumbnail));
        form_.AddThumbnail(kind, thumbnail);
    }
    void FindRecorded(ImageKind kind, const FoundEntry& entry, FoundCluster cluster, const PixelBitmap& picture) override
    {
        form_.FindRecorded(kind, entry, cluster, picture);
    }
    void ShowSummary(std::int32_t total) override { form_.ShowSummary(total); }
    void ResultsEmptied() override
    {
        // Clears the record when the window's results are emptied, so the witness holds only the
        // thumbnails of the latest scan.
        Thumbnails = {};
        form_.ResultsEmptied();
    }

private:
    TForm1& form_;
};

// Whether cell shows thumbnail somewhere, pixel for pixel.
bool ShowsExactly(const QImage& cell, const QImage& thumbnail)
{
    // Slides the thumbnail over every position in the cell; an 80 by 80 thumbnail in a 100 by 90
    // cell tries 21 times 11, that is 231, positions. QImage equality needs the same size and
    // pixels, so the caller converts the cell to RGB32 first.
    for (int top = 0; top + thumbnail.height() <= cell.height(); ++top)
        for (int left = 0; left + thumbnail.width() <= cell.width(); ++left)
            if (cell.copy(left, top, thumbnail.width(), thumbnail.height()) == thumbnail)
                return true;
    // Also reached when the thumbnail is wider or taller than the cell, since the loops then never
    // run.
    return false;
}

// The window as it must be whenever no operation runs.
void VerifyIdle(const TForm1& form)
{
    // The global flag must be back to false, or later clicks on Find would be read as Stop
    // requests.
    QVERIFY(!::OperationRunning);
    // During a scan the button reads Stop; it must read Find again once the scan ends.
    QCOMPARE(form.Button1Label->text(), QStringLiteral("Find"));
    QVERIFY(form.ProgressBar->isHidden());
    QVERIFY(form.DriveBox->isEnabled());
    QVERIFY(form.Button2A->isEnabled() && form.Button2Label->isEnabled());
    QVERIFY(form.Button3A->isEnabled() && form.Button3B->isEnabled() && form.Button3Label->isEnabled());
    QVERIFY(form.JPGLabel3->isEnabled() && form.GIFLabel3->isEnabled() && form.PngLabel3->isEnabled());
    QVERIFY(form.SelectLabel->isEnabled() && form.DeSelectLabel->isEnabled());
    QVERIFY(form.PreviewList->isEnabled());
    // The three preview pictures are back to the empty frame, not the last find shown during the
    // scan.
    QVERIFY(ShowsEmptyFrame(form.Image1) && ShowsEmptyFrame(form.Image2) && ShowsEmptyFrame(form.Image3));
}

void VerifyCountsMatch(const TForm1& form, const QStringList& finds)
{
    // Counts the finds whose line starts with the section name followed by a tab; the anchor and
    // the tab keep "Jpg" from matching anywhere else in a line.
    const auto count = [&](const char* section) {
        return QString::number(finds.filter(QRegularExpression(QStringLiteral("^%1\\t").arg(QLatin1String(section)))).size());
    };
    QCOMPARE(form.JPGLabel2->text(), count("Jpg"));
    QCOMPARE(form.GIFLabel2->text(), count("Gif"));
    QCOMPARE(form.PngLabel2->text(), count("Png"));
    QCOMPARE(form.SummaryLabel2->text(), QString::number(finds.size()));
    // Each kind's thumbnail list holds exactly one thumbnail per find of that kind.
    QCOMPARE(form.JpgList.size(), count("Jpg").toInt());
    QCOMPARE(form.GifList.size(), count("Gif").toInt());
    QCOMPARE(form.PngList.size(), count("Png").toInt());
    // Every thumbnail the window keeps must be 80 by 80.
    for (const ThumbnailList* list : {&form.JpgList, &form.GifList, &form.PngList})
        for (const QImage& thumbnail : *list)
            QCOMPARE(thumbnail.size(), QSize(80, 80));
}

QString PhotoImage(const char* volume)
{
    return QString::fromStdString(VolumeImage(volume));
}

// An exFAT volume of tests/fixtures/make_media_volumes.py, built on first use (shared with the
// other test programs); "" when it could not be built here (no exfat-fuse, loop device or FUSE).
QString MediaImage(const char* volume)
{
    // Runs the builder script on every call and discards its output; only its exit status and the
    // presence of the image decide the result.
    const std::string folder = (SharedWorkDir() / "media_volumes").string();
    const std::string command = "/usr/bin/python3 " QUILLORY_SOURCE_DIR "/tests/fixtures/make_media_volumes.py " + ShellQuoted(folder)
        + " >/dev/null 2>&1";
    const QString image = QString::fromStdString(folder + "/" + volume + ".img");
    // Returns an empty string when either check fails, and the caller then skips the test.
    return std::system(command.c_str()) == 0 && QFile::exists(image) ? image : QString();
}

// Drops filesystem rights to those of nobody for this thread while it lives, so that even root
// meets a file it may not open.
class ActingAsNobody {
public:
    // setfsuid returns the previous filesystem uid, which is kept so the destructor can put it
    // back.
    ActingAsNobody() : previous_(static_cast<uid_t>(::setfsuid(65534))) {}
    // Restores the saved rights when the object leaves scope, so the steps after it run with the
    // previous rights again.
    ~ActingAsNobody() { ::setfsuid(previous_); }

private:
    uid_t previous_;
};

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function: a test that failed in the middle of a scan must not leave
    // the next one believing an operation still runs, and each test starts in English.
    void init()
    {
        ::OperationRunning = false;
        UseLanguage(1);
    }

    void creationTextsAndPlaces_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("file");
        // Language 1 reads English.ini and language 3 reads French.ini.
        QTest::newRow("English") << 1 << "English.ini";
        QTest::newRow("French") << 3 << "French.ini";
    }

    void creationTextsAndPlaces()
    {
        QFETCH(int, language);
        QFETCH(QString, file);
        UseLanguage(language);
        TForm1 form;
        const QByteArray name = file.toLatin1();
        const auto text = [&](const char* section, const char* key, const char* english) {
            return LanguageFileText(name.constData(), section, key, english);
        };
        // Only English is checked against literal texts as well; other languages are checked
        // against their file alone.
        if (language == 1) {
            QCOMPARE(form.DriveLabel->text(), QStringLiteral("Select a drive"));
            QCOMPARE(form.Button1Label->text(), QStringLiteral("Find"));
        }
        QCOMPARE(form.windowTitle(), QStringLiteral("Quillory"));
        QCOMPARE(form.size(), QSize(706, 560));
        QCOMPARE(form.DriveLabel->text(), text("Drive", "Message1", "Select a drive"));
        QCOMPARE(form.JPGLabel1->text(), text("Process", "JPGFound", "JPG files found"));
        QCOMPARE(form.GIFLabel1->text(), text("Process", "GIFFound", "GIF files found"));
        QCOMPARE(form.PngLabel1->text(), text("Process", "PNGFound", "PNG files found"));
        QCOMPARE(form.SummaryLabel1->text(), text("Process", "Summary", "Summary"));
        QCOMPARE(form.AdsLabel1->text(), text("Vantrel", "Message1", "Want more performance?"));
        QCOMPARE(form.AdsLabel2->text(), text("Vantrel", "Message2", "Try Vantrel!"));
        // The link's tooltip shows the address that CompanionPageAddress holds.
        QCOMPARE(form.AdsLabel2->toolTip(), form.CompanionPageAddress);
        QCOMPARE(form.SelectLabel->text(), text("MenuItems", "CheckAll", "Select all"));
        QCOMPARE(form.DeSelectLabel->text(), text("MenuItems", "UnCheckAll", "Deselect all"));
        QCOMPARE(form.PreviewItem->text(), text("Buttons", "Preview", "Preview"));
        QCOMPARE(form.RestoreItem->text(), text("Buttons", "Restore", "Restore"));
        QCOMPARE(form.Button1Label->text(), text("Buttons", "Find", "Find"));
        QCOMPARE(form.Button2Label->text(), text("Buttons", "Restore", "Restore"));
        QCOMPARE(form.Button3Label->text(), text("Buttons", "Close", "Close"));
        QCOMPARE(form.TopButton1A->toolTip(), text("Buttons", "Options", "Options"));
        QCOMPARE(form.TopButton1B->toolTip(), form.TopButton1A->toolTip());
        QCOMPARE(form.TopButton2B->toolTip(), text("Buttons", "Help", "Help"));
        QCOMPARE(form.TopButton3A->toolTip(), text("About", "About", "About"));
        QCOMPARE(form.TopButton4B->toolTip(), text("Buttons", "Minimize", "Minimize"));
        QCOMPARE(form.TopButton5A->toolTip(), text("Buttons", "Close", "Close"));
        for (const LinkLabel* link : {form.JPGLabel3, form.GIFLabel3, form.PngLabel3}) {
            QCOMPARE(link->text(), QStringLiteral(">>>"));
            QCOMPARE(link->toolTip(), text("MenuItems", "ViewAll", "View all"));
        }
        for (const QLabel* count : {form.JPGLabel2, form.GIFLabel2, form.PngLabel2, form.SummaryLabel2})
            QCOMPARE(count->text(), QStringLiteral("0"));

        QCOMPARE(form.JPGLabel3->geometry(), QRect(240, 132, 27, 19));
        QCOMPARE(form.GIFLabel3->geometry(), QRect(240, 242, 27, 19));
        QCOMPARE(form.PngLabel3->geometry(), QRect(240, 352, 27, 19));
        QCOMPARE(form.PreviewList->geometry(), QRect(288, 80, 400, 361));
        for (const QLabel* view : {form.Image1, form.Image2, form.Image3}) {
            QCOMPARE(view->size(), QSize(100, 100));
            QVERIFY(ShowsEmptyFrame(view));
        }
        // The selection links hug their text; Deselect keeps its right edge, Select sits 10 left.
        QCOMPARE(form.DeSelectLabel->geometry().right() + 1, 687);
        // For example, a Deselect width of 70 puts it at x 617; a Select width of 60 then gives x
        // 617 minus 60 minus 10, that is 547, so Select ends at 607 and leaves a 10-pixel gap.
        QCOMPARE(form.DeSelectLabel->width(), form.DeSelectLabel->sizeHint().width());
        QCOMPARE(form.SelectLabel->width(), form.SelectLabel->sizeHint().width());
        QCOMPARE(form.SelectLabel->x(), form.DeSelectLabel->x() - form.SelectLabel->width() - 10);
        QCOMPARE(form.SelectLabel->y(), 448);
        QCOMPARE(form.DeSelectLabel->y(), 448);
        // The French bar is narrower: 200 against 240.
        QCOMPARE(form.ProgressBar->width(), language == 3 ? 200 : 240);
        QVERIFY(form.ProgressBar->isHidden());
        // The blink timer ticks every 400 ms, and it does not run until a Find ends.
        QCOMPARE(form.Timer1->interval(), 400);
        QVERIFY(!form.Timer1->isActive());
        QVERIFY(!form.DriveBox->isEditable());
    }

    void findMatchesTheCompanion_data()
    {
        QTest::addColumn<QString>("volume");
        QTest::addColumn<QString>("kind");
        QTest::newRow("FAT16") << "fat16_c2k" << "FAT16";
        QTest::newRow("FAT32 4 KiB") << "fat32_c4k" << "FAT32";
        QTest::newRow("FAT32 32 KiB") << "fat32_c32k" << "FAT32";
        QTest::newRow("NTFS") << "ntfs_c4k" << "NTFS";
    }

    // A Find through the window records what quillory-cli finds on the same volume; a second
    // Find starts the numbering again.
    void findMatchesTheCompanion()
    {
        QFETCH(QString, volume);
        QFETCH(QString, kind);
        const QString image = PhotoImage(volume.toLatin1().constData());
        // NTFS images need FUSE to build, so a missing image skips the test instead of failing it.
        if (!QFile::exists(image))
            QSKIP("volume not built (no FUSE for ntfs-3g?)");
        const QStringList expected = CliFinds(image);
        // A non-empty expectation keeps the comparisons below from passing on two empty lists.
        QVERIFY(!expected.isEmpty());

        TForm1 form;
        // The entry uses the same "path (kind)" form that the drive list shows.
        SetDriveEntries(form, {image + QStringLiteral(" (") + kind + QLatin1Char(')')});
        // The second run must produce the same finds and counts, not twice as many, which shows
        // the results start over at each Find.
        for (int run = 0; run < 2; ++run) {
            ClickPair(form, "Button1");
            QCOMPARE(Sorted(WindowFinds(form)), Sorted(expected));
            VerifyCountsMatch(form, expected);
            VerifyIdle(form);
            // After each Find the blink timer is running.
            QVERIFY(form.Timer1->isActive());
        }
        // The scanned drive is stored as the bare image path, without the kind suffix.
        QCOMPARE(QString::fromStdString(form.ScannedDrive), image);
        QVERIFY(form.ScannedLayout && IsScannable(form.ScannedLayout->FileSystemKind));
    }

    // The window decodes on every core; its finds come in the order one thread records them, and
    // a Stop after the first find keeps what was offered before it, a beginning of that order.
    void findOnEveryCoreKeepsTheOrderOfOne()
    {
        const QString image = PhotoImage("fat32_c4k");
        QVERIFY(QFile::exists(image));
        const QStringList expected = CliFinds(image, QStringLiteral("1"));
        // More than two finds are needed for the order comparisons below to mean anything.
        QVERIFY(expected.size() > 2);
        TForm1 form;
        form.show();
        SetDriveEntries(form, {image + QStringLiteral(" (FAT32)")});

        ClickPair(form, "Button1");
        // The order must match exactly once the CLI lines are grouped the way the window groups
        // them.
        QCOMPARE(WindowFinds(form), InSections(expected));
        QCOMPARE(form.JpgList.size() + form.GifList.size() + form.PngList.size(), expected.size());

        QTimer stopper;
        stopper.setInterval(0);
        // Fires at each pass of the event loop and waits until a scan runs and has recorded at
        // least one find; it then stops itself, arms Yes and clicks Find, which is now Stop.
        QObject::connect(&stopper, &QTimer::timeout, [&] {
            if (!::OperationRunning || form.Finds->TotalCount() == 0)
                return;
            stopper.stop();
            // The answer is armed before the click because the confirmation runs modally and the
            // click does not return until it closes.
            AnswerNextDialog("Button1");
            ClickPair(form, "Button1");
        });
        stopper.start();
        ClickPair(form, "Button1");
        const QStringList stopped = WindowFinds(form);
        QVERIFY(!stopped.isEmpty());
        // The kept finds must be the first N finds of the one-thread order, grouped by section,
        // where N is how many were kept.
        QCOMPARE(stopped, InSections(expected.mid(0, stopped.size())));
        QCOMPARE(form.JpgList.size() + form.GifList.size() + form.PngList.size(), stopped.size());
        QCOMPARE(form.SummaryLabel2->text(), QString::number(stopped.size()));
        VerifyIdle(form);
    }

    // The result list draws for each find the very thumbnail the scan made: kept packed, it must
    // come back pixel for pixel.
    void resultListShowsTheScansThumbnails()
    {
        const QString image = PhotoImage("fat32_c4k");
        QVERIFY(QFile::exists(image));
        TForm1 form;
        form.show();
        SetDriveEntries(form, {image + QStringLiteral(" (FAT32)")});
        ThumbnailWitness witness(form);
        // The witness is swapped in only for this scan; the form is set back as its own view right
        // after the scan.
        form.Finds->SetView(&witness);
        ClickPair(form, "Button1");
        form.Finds->SetView(&form);

        const QList<QImage>& made = witness.Thumbnails[static_cast<std::size_t>(ImageKind::Jpg)];
        // More than two JPG thumbnails are needed so that the first and the last row differ.
        QVERIFY(made.size() > 2);
        QCOMPARE(form.JpgList.size(), made.size());
        // Fills the result list with the JPG finds.
        form.JPGLabel3Click();
        QListWidget* list = form.PreviewList;
        QCOMPARE(list->count(), made.size());
        for (int row = 0; row < list->count(); ++row) {
            QCOMPARE(form.JpgList.at(row), made[row]);
            // The icon is read back at 80 by 80 and converted to RGB32 before it is compared with
            // the thumbnail the scan made.
            QCOMPARE(list->item(row)->icon().pixmap(80, 80).toImage().convertToFormat(QImage::Format_RGB32), made[row]);
        }
        // What reaches the screen: the first and the last find in their cells.
        for (const int row : {0, static_cast<int>(list->count()) - 1}) {
            // Scrolls the row into view first, since a row outside the viewport would grab no
            // pixels.
            list->scrollToItem(list->item(row));
            const QImage shown = list->viewport()->grab(list->visualItemRect(list->item(row))).toImage();
            // The failure message names the row that did not match.
            QVERIFY2(ShowsExactly(shown.convertToFormat(QImage::Format_RGB32), made[row]), qPrintable(QString::number(row)));
        }
    }

    void driveListAndFindOnLoopDevices()
    {
        if (!RunningAsRoot())
            QSKIP("attaching loop devices needs root");
        const QString fat32 = PhotoImage("fat32_c4k");
        const QString fat16 = PhotoImage("fat16_c2k");
        QVERIFY(QFile::exists(fat32) && QFile::exists(fat16));
        const LoopDevice first(fat32);
        const LoopDevice second(fat16);
        // An empty path means the image could not be attached.
        QVERIFY(!first.Path().isEmpty() && !second.Path().isEmpty());

        TForm1 form;
        form.show();   // the first show builds the list
        QStringList entries = Entries(form);
        const QString fat32Entry = first.Path() + QStringLiteral(" (FAT32)");
        const QString fat16Entry = second.Path() + QStringLiteral(" (FAT16)");
        QVERIFY2(entries.contains(fat32Entry), qPrintable(entries.join(QLatin1String(", "))));
        QVERIFY(entries.contains(fat16Entry));
        QCOMPARE(form.DriveBox->currentIndex(), 0);   // two or more entries: the first is chosen

        // A refresh while one is being built runs once more after it, never into it.
        QTimer::singleShot(0, &form, [&form] { form.DeviceChange(); });
        // A made-up path checks that a refresh of the list leaves the scanned drive alone.
        form.ScannedDrive = "/volume/in/use";
        form.DeviceChange();
        QCOMPARE(QString::fromStdString(form.ScannedDrive), QStringLiteral("/volume/in/use"));
        entries = Entries(form);
        // The set of entries being as large as the list means no entry appears twice, which two
        // refreshes writing into the same list would cause.
        QCOMPARE(QSet<QString>(entries.begin(), entries.end()).size(), entries.size());
        QVERIFY(entries.contains(fat32Entry) && entries.contains(fat16Entry));

        form.DriveBox->setCurrentIndex(entries.indexOf(fat32Entry));
        ClickPair(form, "Button1");
        const QStringList expected = CliFinds(fat32);
        QCOMPARE(Sorted(WindowFinds(form)), Sorted(expected));
        VerifyCountsMatch(form, expected);
        // The scanned drive is now the loop device's path, not the image file's.
        QCOMPARE(QString::fromStdString(form.ScannedDrive), first.Path());
        form.close();
    }

    // An exFAT card shows as such in the drive list, and a Find on it finds what quillory-cli does.
    void exfatDriveListedAndFound()
    {
        if (!RunningAsRoot())
            QSKIP("attaching loop devices needs root");
        const QString image = MediaImage("exfat_c4k");
        // An empty path means the image could not be built here.
        if (image.isEmpty())
            QSKIP("exfat_c4k was not built: it needs exfat-fuse, a free loop device and FUSE");
        const LoopDevice card(image);
        QVERIFY(!card.Path().isEmpty());

        TForm1 form;
        form.show();
        const QStringList entries = Entries(form);
        const QString entry = card.Path() + QStringLiteral(" (exFAT)");
        QVERIFY2(entries.contains(entry), qPrintable(entries.join(QLatin1String(", "))));
        form.DriveBox->setCurrentIndex(entries.indexOf(entry));
        ClickPair(form, "Button1");
        const QStringList expected = CliFinds(image);
        QVERIFY(!expected.isEmpty());
        QCOMPARE(Sorted(WindowFinds(form)), Sorted(expected));
        VerifyCountsMatch(form, expected);
        VerifyIdle(form);
        // The layout of the last scan is recorded as exFAT.
        QVERIFY(form.ScannedLayout && form.ScannedLayout->FileSystemKind == FileSystemKind::Exfat);
        form.close();
    }

    // Every failed check says why in the Information dialog and leaves the previous results.
    void findFailuresKeepTheResults()
    {
        const QString photos = PhotoImage("fat32_c4k");
        const QString small = SmallVolumeFolder();
        QVERIFY(QFile::exists(photos) && !small.isEmpty());
        const QString scratch = QString::fromStdString(FreshFolder("failures"));

        // Boot sectors that classify but whose layout cannot be loaded: the volume ends long
        // before its FAT (or its MFT) does.
        const auto truncatedCopy = [&](const QString& source, const QString& name) {
            QFile in(source);
            in.open(QIODevice::ReadOnly);
            QFile out(scratch + QLatin1Char('/') + name);
            out.open(QIODevice::WriteOnly);
            out.write(in.read(16384));
            return out.fileName();
        };
        const QString damagedFat = truncatedCopy(small + QStringLiteral("/fat32_s8.img"), QStringLiteral("fat.img"));
        const QString damagedNtfs = truncatedCopy(small + QStringLiteral("/ntfs_c4096.img"), QStringLiteral("ntfs.img"));
        QFile zeros(scratch + QStringLiteral("/zeros.img"));
        zeros.open(QIODevice::WriteOnly);
        // 65536 zero bytes, which match none of the supported file systems.
        zeros.write(QByteArray(65536, '\0'));
        zeros.close();
        const QString locked = truncatedCopy(photos, QStringLiteral("locked.img"));
        ::chmod(locked.toLocal8Bit().constData(), 0);

        TForm1 form;
        SetDriveEntries(form, {photos + QStringLiteral(" (FAT32)")});
        // A good Find first records the results that every failure below must leave untouched.
        ClickPair(form, "Button1");
        const Results before = ResultsOf(form);
        QVERIFY(!before.Finds.isEmpty());

        // The drive list to set, the index to choose (-1 for none), and the message the
        // Information dialog must show.
        struct Case {
            QStringList Entries;
            int Chosen;
            QString Message;
        };
        const QString notFound = QStringLiteral("Drive not found!");
        // The cases are: no drive at all; two entries with none chosen; a device that does not
        // exist; a volume of zeros; a truncated FAT and a truncated NTFS; and a copy that cannot
        // be opened, whose message is read from English.ini.
        const std::vector<Case> cases = {
            {{}, -1, notFound},
            {{photos + QStringLiteral(" (FAT32)"), damagedFat + QStringLiteral(" (FAT32)")}, -1, notFound},
            {{QStringLiteral("/dev/quillory-vanished (FAT32)")}, 0, notFound},
            {{zeros.fileName() + QStringLiteral(" (FAT32)")}, 0, QStringLiteral("The software supports only FAT and NTFS file systems!")},
            {{damagedFat + QStringLiteral(" (FAT32)")}, 0, QStringLiteral("Error reading boot sector (FAT)!")},
            {{damagedNtfs + QStringLiteral(" (NTFS)")}, 0, QStringLiteral("Error reading boot sector (NTFS)!")},
            {{locked + QStringLiteral(" (FAT32)")}, 0,
             LanguageFileText("English.ini", "Drive", "Message12", "udisks2 is not running")},
        };
        for (const Case& c : cases) {
            SetDriveEntries(form, c.Entries);
            form.DriveBox->setCurrentIndex(c.Chosen);
            // Armed before the click because the Information dialog runs modally; pressing Button1
            // closes it.
            const auto message = AnswerNextDialog("Button1");
            // Only the locked copy is opened with reduced rights; nobody holds them once the block
            // ends.
            if (c.Entries.value(0) == locked + QStringLiteral(" (FAT32)")) {
                const ActingAsNobody nobody;
                ClickPair(form, "Button1");
            } else {
                ClickPair(form, "Button1");
            }
            QCOMPARE(*message, c.Message);
            QVERIFY(ResultsOf(form) == before);
            // Restore and Preview still read the finds from the volume they came from.
            QCOMPARE(QString::fromStdString(form.ScannedDrive), photos);
            VerifyIdle(form);
        }
    }

    void stopAnsweredNoThenYes()
    {
        const QString image = PhotoImage("fat32_c4k");
        QVERIFY(QFile::exists(image));
        const QStringList expected = CliFinds(image);
        TForm1 form;
        form.show();
        SetDriveEntries(form, {image + QStringLiteral(" (FAT32)")});
        // Recorded so the test can check later that the device change during the scan did not
        // rebuild the list.
        const QStringList entries = Entries(form);

        // Stop answered No: the scan goes on to the end, as if nothing was asked.
        QString question;
        bool lockedDuringScan = false;
        // Runs inside the scan's own pump, so every check and click here happens while the scan is
        // under way.
        AtNextPump([&] {
            lockedDuringScan = ::OperationRunning && form.Button1Label->text() == QStringLiteral("Stop")
                && !form.DriveBox->isEnabled() && !form.Button2A->isEnabled() && !form.Button3Label->isEnabled()
                && !form.JPGLabel3->isEnabled() && !form.PreviewList->isEnabled() && form.ProgressBar->isVisible()
                && !form.SelectLabel->isEnabled();
            // Neither Close nor the system may end the window now, nor may a device change
            // rebuild the list under the scan.
            ClickPair(form, "TopButton5");
            form.close();
            form.DeviceChange();
            // Button2 answers the cancel question with No.
            const auto answer = AnswerNextDialog("Button2");
            // A click on Find while the scan runs asks to stop, which brings up the armed
            // question.
            ClickPair(form, "Button1");
            question = *answer;
        });
        ClickPair(form, "Button1");
        QVERIFY(lockedDuringScan);
        QCOMPARE(question, QStringLiteral("Are you sure you wish to cancel this operation?"));
        // The window is still shown, so neither the Close button nor close() ended it during the
        // scan.
        QVERIFY(form.isVisible());
        QCOMPARE(Entries(form), entries);
        QCOMPARE(Sorted(WindowFinds(form)), Sorted(expected));
        VerifyIdle(form);

        // Stop answered Yes at the first step: nothing is found, the window unlocks and blinks.
        AtNextPump([&] {
            // Button1 answers Yes, so the scan stops at its first pump.
            AnswerNextDialog("Button1");
            ClickPair(form, "Button1");
        });
        ClickPair(form, "Button1");
        QVERIFY(WindowFinds(form).isEmpty());
        VerifyCountsMatch(form, {});
        VerifyIdle(form);
        QVERIFY(form.Timer1->isActive());
        // BlinkTicks is back at 0 after this Find, so the blink starts over for it.
        QCOMPARE(form.BlinkTicks, 0);

        // Idle again, the window closes.
        ClickPair(form, "Button3");
        // A Close while idle hides the window, in contrast with the Close during the scan above.
        QVERIFY(!form.isVisible());
    }

    // The single-instance request is heard while a scan pumps: the window comes back from the
    // taskbar and the scan goes on to its end.
    void restoreRequestDuringScan()
    {
        const QString image = PhotoImage("fat32_c4k");
        const QStringList expected = CliFinds(image);
        TForm1 form;
        form.show();
        SetDriveEntries(form, {image + QStringLiteral(" (FAT32)")});
        // The window starts minimized, so the restore request has something to undo.
        ClickPair(form, "TopButton4");   // Minimize
        QVERIFY(form.isMinimized());
        bool askedDuringScan = false;
        bool restoredDuringScan = false;
        QTimer watch;
        watch.setInterval(0);
        // Checks at each event-loop pass and records whether the window stopped being minimized
        // while a scan was still running.
        connect(&watch, &QTimer::timeout, [&] { restoredDuringScan |= ::OperationRunning && !form.isMinimized(); });
        AtNextPump([&] {
            // The request only counts if it was sent while the scan was under way.
            askedDuringScan = ::OperationRunning && AskRunningInstanceToRestore();
            // The watch starts only after the request, so a restore it sees came after the
            // request.
            watch.start();
        });
        ClickPair(form, "Button1");
        QVERIFY(askedDuringScan);
        QVERIFY(restoredDuringScan);
        // The request must not cut the scan short: the finds are the full CLI set.
        QCOMPARE(Sorted(WindowFinds(form)), Sorted(expected));
    }

    void blinkAfterFind()
    {
        const QString image = PhotoImage("fat16_c2k");
        TForm1 form;
        form.show();
        SetDriveEntries(form, {image + QStringLiteral(" (FAT16)")});
        ClickPair(form, "Button1");
        QVERIFY(form.Timer1->isActive());
        QCOMPARE(form.BlinkTicks, 0);
        // Calls the timer's handler directly instead of waiting 400 ms per tick. Ticks 1, 3 and 5
        // hide the links, ticks 2, 4 and 6 show them, and tick 7 shows them and stops the timer.
        for (int tick = 1; tick <= 7; ++tick) {
            form.TimerEvent();
            QCOMPARE(form.BlinkTicks, tick);
            const bool shown = tick % 2 == 0 || tick == 7;
            for (const LinkLabel* link : {form.JPGLabel3, form.GIFLabel3, form.PngLabel3})
                QCOMPARE(link->isVisible(), shown);
            QCOMPARE(form.Timer1->isActive(), tick < 7);
        }
    }

    void helpFileMissing()
    {
        // Saves the folder so that it can be restored after the click.
        const std::string programFolder = ProgramFolder;
        TForm1 form;
        // Set after the form is built, to an empty new folder that holds no help file.
        ProgramFolder = FreshFolder("no_help");
        const auto message = AnswerNextDialog("Button1");
        ClickPair(form, "TopButton2");
        // Restored before the comparison, because a failing QCOMPARE returns at once and would
        // leave the folder changed for the tests after this one.
        ProgramFolder = programFolder;
        QCOMPARE(*message, QStringLiteral("Help file not found!"));
    }
};

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    // As at start-up: the one Confirmation dialog lives as long as the application.
    const std::unique_ptr<TForm4b> confirmation = CreateConfirmationDialog();
    // Built before the branch, because both paths run it.
    TextFitTest texts;
    // "TextFitTest" as the first argument runs that walk alone, as the run at twice the scale does.
    if (argc > 1 && QByteArray(argv[1]) == "TextFitTest") {
        // Overwrites the test name with the program name and passes argv from index 1 on; for
        // example, "prog TextFitTest -v2" becomes "prog -v2" with a count of 2.
        argv[1] = argv[0];
        return QTest::qExec(&texts, argc - 1, argv + 1);
    }
    // The program's exit status is the sum of what each qExec returns, which is nonzero when tests
    // of that class fail.
    int failures = 0;
    MainWindowRulesTest rules;
    // The pure rules are run first, then the window tests, then the text-fit walk, all with the
    // same arguments.
    failures += QTest::qExec(&rules, argc, argv);
    MainWindowTest window;
    failures += QTest::qExec(&window, argc, argv);
    failures += QTest::qExec(&texts, argc, argv);
    return failures;
}

#include "MainWindowTest.moc"
