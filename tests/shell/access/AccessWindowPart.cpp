// The window's side of the raw-device access tests, run by AccessTest as a user who may not open
// the volume: Find, Restore and Preview through whatever answers on the system bus, driven with
// the real controls. What to use and expect comes from the environment:
//   ACCESS_ENTRY       the drive entry to choose, e.g. "/dev/loop3 (FAT16)"
//   ACCESS_FD_TARGET   what this process's descriptor of the volume links to in /proc/self/fd
//   ACCESS_FINDS       a file of the finds to expect, "Section\tKey\tCluster" a line
//   ACCESS_RESTORE_DIR an empty folder to restore into
//   ACCESS_REFUSAL     the Drive key of the message a refusal must show (Message11, Message12)
#include "browse/BrowseSupport.h"

#include "settings/LanguageFiles.h"
#include "settings/RegUnit.h"
#include "shell/LinkLabel.h"
#include "shell/Unit1.h"
#include "shell/dialogs/MessageDialogs.h"
#include "shell/dialogs/Unit4b.h"
#include "volume/Unit0.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

namespace {

QString Setting(const char* name)
{
    return qEnvironmentVariable(name);
}

// This process's descriptors that lead to the volume, and whether each is open read-only.
struct VolumeDescriptors {
    int Count = 0;
    bool AllReadOnly = true;
};

VolumeDescriptors DescriptorsOfVolume()
{
    VolumeDescriptors seen;
    // /proc/self/fd names the file a descriptor leads to with every link resolved, and the test
    // volumes may be reached through a linked folder.
    const QString canonical = QFileInfo(Setting("ACCESS_FD_TARGET")).canonicalFilePath();
    const QByteArray target = QFile::encodeName(canonical.isEmpty() ? Setting("ACCESS_FD_TARGET") : canonical);
    for (const QString& fd : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char link[4096];
        const ssize_t length = ::readlink(QFile::encodeName(QStringLiteral("/proc/self/fd/") + fd).constData(), link, sizeof link);
        if (length < 0 || QByteArray(link, static_cast<int>(length)) != target)
            continue;
        ++seen.Count;
        const int flags = ::fcntl(fd.toInt(), F_GETFL);
        seen.AllReadOnly = seen.AllReadOnly && flags >= 0 && (flags & O_ACCMODE) == O_RDONLY;
    }
    return seen;
}

// Looks at the volume's descriptors while a scan or a restore is under way (its button reads
// Stop), keeping the most seen at once.
class DescriptorWatch : public QObject {
public:
    explicit DescriptorWatch(const TForm1& form) : form_(form)
    {
        connect(&timer_, &QTimer::timeout, this, [this] {
            const QString stop = QStringLiteral("Stop");
            if (!::OperationRunning || (form_.Button1Label->text() != stop && form_.Button2Label->text() != stop))
                return;
            const VolumeDescriptors now = DescriptorsOfVolume();
            Looks++;
            Most = std::max(Most, now.Count);
            AllReadOnly = AllReadOnly && now.AllReadOnly;
        });
        timer_.start(0);
    }
    int Looks = 0;
    int Most = 0;
    bool AllReadOnly = true;

private:
    const TForm1& form_;
    QTimer timer_;
};

QStringList ExpectedFinds()
{
    QFile file(Setting("ACCESS_FINDS"));
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("cannot read ACCESS_FINDS")};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList WindowFinds(const TForm1& form)
{
    QStringList finds;
    for (const auto& section : form.Finds->List().Sections())
        for (const auto& entry : section.Entries)
            finds.append(QString::fromStdString(section.Name + "\t" + entry.Key + "\t" + entry.Value));
    return finds;
}

QString RefusalText()
{
    return QStringLiteral("TForm4a: ")
        + QString::fromStdString(ReadLanguageText("Drive", Setting("ACCESS_REFUSAL").toStdString(), "no such text"));
}

void ChooseEntry(TForm1& form)
{
    form.DriveBox->clear();
    form.DriveBox->addItem(Setting("ACCESS_ENTRY"));
    form.DriveBox->setCurrentIndex(0);
}

// Lists the JPEG finds and selects them all.
void SelectAllJpegs(TForm1& form)
{
    QTest::mouseClick(form.JPGLabel3, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseClick(form.SelectLabel, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
}

void VerifyIdle(const TForm1& form)
{
    QVERIFY(!::OperationRunning);
    QVERIFY(form.ProgressBar->isHidden());
    QCOMPARE(form.Button1Label->text(), QStringLiteral("Find"));
    QCOMPARE(form.Button2Label->text(), QStringLiteral("Restore"));
    QVERIFY(form.DriveBox->isEnabled() && form.Button1A->isEnabled() && form.Button2A->isEnabled());
    QCOMPARE(DescriptorsOfVolume().Count, 0);
}

} // namespace

class AccessWindowPart : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        ::OperationRunning = false;
        ShowNote = true;
    }

    // Find, Restore and Preview each get the volume handed out once, hold that one read-only
    // descriptor while they work, and close it when done.
    void findRestorePreview()
    {
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(DescriptorsOfVolume().Count == 0);

        ChooseEntry(form);
        const DescriptorWatch findWatch(form);
        {
            // Any message here is a fault; the script closes it and keeps what it said.
            DialogScript script;
            ClickPair(&form, "Button1");
            QCOMPARE(script.Seen, QStringList());
        }
        QStringList expected = ExpectedFinds();
        QStringList finds = WindowFinds(form);
        expected.sort();
        finds.sort();
        QCOMPARE(finds, expected);
        QVERIFY(findWatch.Looks > 0);
        QCOMPARE(findWatch.Most, 1);
        QVERIFY(findWatch.AllReadOnly);
        VerifyIdle(form);

        const int jpegs = static_cast<int>(expected.filter(QRegularExpression(QStringLiteral("^Jpg\\t"))).size());
        QVERIFY(jpegs > 0);
        RestoreFolder = Setting("ACCESS_RESTORE_DIR").toStdString();
        SelectAllJpegs(form);
        {
            const DescriptorWatch watch(form);
            DialogScript script;
            script.Yes().Note(false).Close();
            ClickPair(&form, "Button2");
            QCOMPARE(script.Left(), 0u);
            QCOMPARE(script.Seen.last(), QStringLiteral("TForm4a: %1 file(s) restored!").arg(jpegs));
            QCOMPARE(watch.Most, 1);
            QVERIFY(watch.AllReadOnly);
        }
        QCOMPARE(FilesIn(RestoreFolder), jpegs);
        VerifyIdle(form);

        UrlRecorder viewer({QStringLiteral("file")});
        form.PreviewList->setCurrentRow(0);
        {
            DialogScript script;
            form.PreviewItem->trigger();
            QCOMPARE(script.Seen, QStringList());
        }
        QCOMPARE(viewer.Opened.size(), 1);
        QVERIFY(QFileInfo(viewer.Opened.front().toLocalFile()).size() > 0);
        VerifyIdle(form);
    }

    // A refused Find says what to do and does nothing else: no scan, no scanned volume kept.
    void refusedFind()
    {
        TForm1 form;
        form.show();
        ChooseEntry(form);
        DialogScript script;
        script.Close();
        ClickPair(&form, "Button1");
        QCOMPARE(script.Seen, QStringList({RefusalText()}));
        QCOMPARE(form.Finds->TotalCount(), 0);
        QCOMPARE(form.SummaryLabel2->text(), QStringLiteral("0"));
        QVERIFY(form.ScannedDrive.empty() && !form.ScannedLayout);
        VerifyIdle(form);
    }

    // The Find is granted, the Restore and the Preview after it are not: each says so and writes
    // nothing.
    void refusedRestoreAndPreview()
    {
        TForm1 form;
        form.show();
        ChooseEntry(form);
        ClickPair(&form, "Button1");
        QVERIFY(form.Finds->TotalCount() > 0);

        RestoreFolder = Setting("ACCESS_RESTORE_DIR").toStdString();
        SelectAllJpegs(form);
        {
            DialogScript script;
            script.Yes().Note(false).Close();
            ClickPair(&form, "Button2");
            QCOMPARE(script.Left(), 0u);
            QCOMPARE(script.Seen.size(), 3);
            QCOMPARE(script.Seen.last(), RefusalText());
        }
        QCOMPARE(FilesIn(RestoreFolder), 0);
        VerifyIdle(form);

        UrlRecorder viewer({QStringLiteral("file")});
        form.PreviewList->setCurrentRow(0);
        {
            DialogScript script;
            script.Close();
            form.PreviewItem->trigger();
            QCOMPARE(script.Seen, QStringList({RefusalText()}));
        }
        QVERIFY(viewer.Opened.isEmpty());
        VerifyIdle(form);
    }
};

int main(int argc, char** argv)
{
    // Under the home the test gave this program: the build tree may be closed to its user.
    UseTestDesktop(qEnvironmentVariable("HOME").toStdString() + "/desktop");
    QApplication app(argc, argv);
    const auto confirmation = CreateConfirmationDialog();
    AccessWindowPart part;
    return QTest::qExec(&part, argc, argv);
}

#include "AccessWindowPart.moc"
