#include "ThoroughTest.h"

#include "BrowseSupport.h"

#include "recovery/PreviewFile.h"
#include "settings/RegUnit.h"
#include "shell/KindTab.h"
#include "shell/LinkLabel.h"
#include "shell/Unit1.h"

#include <QAction>
#include <QListWidget>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace {

constexpr const char* ThoroughVolume = "fat16_c2k";

struct Picture {
    std::string Name, Kind, State;
};

std::string ThoroughVolumes()
{
    static const std::string folder = [] {
        const std::string out = QUILLORY_THOROUGH_VOLUMES;
        const std::string command = std::string(QUILLORY_FIXTURE_DIR) + "/make_thorough_volumes.sh '" + out + "' >/dev/null";
        if (std::system(command.c_str()) != 0)
            qWarning("could not build the thorough volumes: %s", command.c_str());
        return out;
    }();
    return folder;
}

std::vector<Picture> Manifest()
{
    std::vector<Picture> pictures;
    std::ifstream in(ThoroughVolumes() + "/" + ThoroughVolume + ".tsv");
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        Picture picture;
        std::getline(fields, picture.Name, '\t');
        std::getline(fields, picture.Kind, '\t');
        std::getline(fields, picture.State, '\t');
        pictures.push_back(picture);
    }
    return pictures;
}

// The name a FAT volume kept: an entry without long-name entries (a plain 8.3 name, as a camera
// writes it) loses its first letter on deletion.
std::string KeptName(const std::string& name)
{
    static const QRegularExpression shortName(QStringLiteral("^[A-Z0-9_]{1,8}\\.[A-Z0-9]{1,3}$"));
    if (shortName.match(QString::fromStdString(name)).hasMatch())
        return "_" + name.substr(1);
    return name;
}

std::string Original(const std::string& name)
{
    return ThoroughVolumes() + "/pictures/" + ThoroughVolume + "/" + name;
}

void Fill(TForm1& form, const std::string& kind)
{
    LinkLabel* link = kind == "jpg" ? form.JPGLabel3 : kind == "gif" ? form.GIFLabel3 : form.PngLabel3;
    QTest::mouseClick(link, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
}

QStringList Captions(const QListWidget* list)
{
    QStringList captions;
    for (int row = 0; row < list->count(); ++row)
        captions.append(list->item(row)->text());
    return captions;
}

// Selects every item and restores into folder, answering the questions; what the closing
// message said.
QString RestoreAll(TForm1& form, const std::string& folder)
{
    RestoreFolder = folder;
    QTest::mouseClick(form.SelectLabel, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    DialogScript script;
    script.Yes().Close();
    ClickPair(&form, "Button2");
    return script.Left() == 0 ? script.Seen.last() : QStringLiteral("unanswered: ") + script.Seen.join('|');
}

// mtools as the thorough volumes' script runs it: no check of the volume, names in UTF-8.
bool RunMtools(const std::string& command)
{
    return Run("MTOOLS_SKIP_CHECK=1 LC_ALL=C.UTF-8 " + command);
}

} // namespace

void ThoroughTest::initTestCase()
{
    QVERIFY2(!Manifest().empty(), "the thorough volumes were not built");
    ShowNote = false;
    form_ = std::make_unique<TForm1>();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    ThoroughSearch = true;
    QVERIFY(FindOnImage(*form_, ThoroughVolumes() + "/" + ThoroughVolume + ".img", QStringLiteral("FAT16")));
}

void ThoroughTest::cleanupTestCase()
{
    ThoroughSearch = false;
    form_.reset();
}

void ThoroughTest::findListsOriginalNamesAndRestoresTheirBytes()
{
    const auto pictures = Manifest();
    for (const std::string kind : {"jpg", "gif", "png"}) {
        Fill(*form_, kind);
        const QStringList captions = Captions(form_->PreviewList);
        for (const Picture& picture : pictures) {
            if (picture.Kind != kind)
                continue;
            const int shown = static_cast<int>(captions.count(QString::fromStdString(KeptName(picture.Name))));
            // Kept pictures are no finds; a wiped entry leaves the picture nameless.
            const int expected = picture.State == "intact" || picture.State == "overwritten" ? 1 : 0;
            QVERIFY2(shown == expected, qPrintable(QString::fromStdString(picture.Name) + ": " + captions.join(" | ")));
            if (picture.State == "nameless")
                QCOMPARE(captions.filter(QRegularExpression(QStringLiteral("^Image \\d+\\.jpg$"))).size(), 1);
        }

        const std::string folder = FreshFolder("thorough_" + kind);
        QCOMPARE(RestoreAll(*form_, folder), Restored(static_cast<int>(captions.size())));
        QCOMPARE(FilesIn(folder), static_cast<int>(captions.size()));
        for (const Picture& picture : pictures)
            if (picture.Kind == kind && picture.State == "intact")
                QVERIFY2(ReadFileBytes(folder + "/" + KeptName(picture.Name)) == ReadFileBytes(Original(picture.Name)),
                         picture.Name.c_str());
    }
    QVERIFY(!::OperationRunning);
    QCOMPARE(form_->Button2Label->text(), QStringLiteral("Restore"));
}

void ThoroughTest::previewWritesTheFindsBytes()
{
    // A PNG the default mode would write anew, and a photo larger than the default's run.
    for (const auto& [kind, name] : {std::pair<std::string, std::string>{"png", "Ünïcödé café.png"},
                                     {"jpg", "Urlaub – Sonnenuntergang.jpg"}}) {
        Fill(*form_, kind);
        const int row = static_cast<int>(Captions(form_->PreviewList).indexOf(QString::fromStdString(name)));
        QVERIFY2(row >= 0, name.c_str());
        ClickItem(form_->PreviewList, row);
        UrlRecorder viewer({QStringLiteral("file")});
        form_->PreviewItem->trigger();
        const std::string path = PreviewFilePath(TempFolder, kind == "png" ? ImageKind::Png : ImageKind::Jpg);
        QCOMPARE(viewer.Opened, QList<QUrl>({QUrl::fromLocalFile(QString::fromStdString(path))}));
        QVERIFY2(ReadFileBytes(path) == ReadFileBytes(Original(name)), name.c_str());
    }
}

void ThoroughTest::findsOfOneNameStayApart()
{
    // Two deleted pictures of one name in two folders: a camera photo and a JFIF picture.
    const std::string folder = FreshFolder("thorough_same_names");
    const std::string image = folder + "/same.img";
    const std::string first = Original("DSC_0001.JPG"), second = Original("KEEP4.JPG");
    QVERIFY(RunMtools("mkfs.fat -C -F 16 -n SAME '" + image + "' 16384"));
    QVERIFY(RunMtools("mmd -i '" + image + "' ::A ::B"));
    QVERIFY(RunMtools("mcopy -i '" + image + "' '" + first + "' ::A/Same.jpg"));
    QVERIFY(RunMtools("mcopy -i '" + image + "' '" + second + "' ::B/Same.jpg"));
    QVERIFY(RunMtools("mdel -i '" + image + "' ::A/Same.jpg ::B/Same.jpg"));
    const std::set<std::vector<std::uint8_t>> originals = {ReadFileBytes(first), ReadFileBytes(second)};

    QVERIFY(FindOnImage(*form_, image, QStringLiteral("FAT16")));
    Fill(*form_, "jpg");
    QCOMPARE(Captions(form_->PreviewList), QStringList({"Same.jpg", "Same.jpg"}));

    // Each item previews its own picture.
    std::set<std::vector<std::uint8_t>> previewed;
    const std::string preview = PreviewFilePath(TempFolder, ImageKind::Jpg);
    for (int row : {0, 1}) {
        ClickItem(form_->PreviewList, row);
        UrlRecorder viewer({QStringLiteral("file")});
        form_->PreviewItem->trigger();
        previewed.insert(ReadFileBytes(preview));
    }
    QCOMPARE(previewed, originals);

    // Both are restored, the second under a numbered name.
    const std::string restored = FreshFolder("thorough_same_names_restored");
    QCOMPARE(RestoreAll(*form_, restored), Restored(2));
    QCOMPARE(FilesIn(restored), 2);
    QCOMPARE((std::set{ReadFileBytes(restored + "/Same.jpg"), ReadFileBytes(restored + "/Same (2).jpg")}), originals);

    // Switched off, the same volume gives the default finds again: the JFIF picture, by number.
    ThoroughSearch = false;
    QVERIFY(FindOnImage(*form_, image, QStringLiteral("FAT16")));
    for (const FoundList::Section& section : form_->Finds->List().Sections())
        for (const FoundEntry& entry : section.Entries)
            QVERIFY2(!entry.Thorough, entry.Key.c_str());
    Fill(*form_, "jpg");
    QCOMPARE(Captions(form_->PreviewList), QStringList({"Image 1.jpg"}));
    QVERIFY(form_->EntryOfItem(0) && !form_->EntryOfItem(0)->Thorough);
    ThoroughSearch = true;
}

void ThoroughTest::gaugeRunsOverTheWholeWalk()
{
    // Each point the gauge takes, with the number of finds shown at that moment.
    QList<int> points, findsAtPoint;
    bool tabsTakenAway = true;
    const auto connection = connect(form_->ProgressBar, &QProgressBar::valueChanged, this, [&](int value) {
        if (value == 0)
            return;
        points.append(value);
        findsAtPoint.append(form_->SummaryLabel2->text().toInt());
        tabsTakenAway = tabsTakenAway && !form_->JPGTab->isEnabled() && !form_->PngTab->isEnabled();
    });
    QVERIFY(FindOnImage(*form_, ThoroughVolumes() + "/" + ThoroughVolume + ".img", QStringLiteral("FAT16")));
    disconnect(connection);

    // One point at a time, to the end.
    QList<int> expected;
    for (int point = 1; point <= 100; ++point)
        expected.append(point);
    QCOMPARE(points, expected);
    // The named files come first and move it: it had moved before they were all in.
    int named = 0;
    for (const FoundList::Section& section : form_->Finds->List().Sections())
        for (const FoundList::Entry& entry : section.Entries)
            named += entry.Thorough && !entry.Thorough->OriginalName.empty() ? 1 : 0;
    QVERIFY(named > 1);
    QVERIFY2(findsAtPoint.first() < named, qPrintable(QString::number(findsAtPoint.first())));
    QCOMPARE(findsAtPoint.last(), form_->Finds->TotalCount());
    // The tabs go with the ">>>" links while the Find runs, and come back after it.
    QVERIFY(tabsTakenAway);
    QVERIFY(form_->JPGTab->isEnabled() && form_->GIFTab->isEnabled() && form_->PngTab->isEnabled());
    QVERIFY(!form_->ProgressBar->isVisible());
}
