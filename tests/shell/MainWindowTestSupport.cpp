/*
 * Helpers for the main-window tests: they build fixture volumes with a shell script once per
 * process, run quillory-cli's find and cut its tab-separated lines down to section, key and
 * cluster, and flatten the window's find list into the same three-field form so the two lists can
 * be compared. Other helpers write the Language value into the registry file, replace the drive
 * list, and answer a modal dialog by polling the top-level windows on a 5 ms timer and clicking
 * one of its button pairs. AtNextPump keeps rescheduling itself through zero-delay timers until
 * OperationRunning is set or its attempts run out. LoopDevice attaches an image read-only with
 * losetup and detaches it in its destructor.
 */
#include "MainWindowTestSupport.h"

#include "platform/RegistryStore.h"
#include "platform/RegistryText.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <unistd.h>

namespace {

// Runs the fixture script with bash, passing the output folder as its argument, and forwards the
// script's output to the test console. Returns an empty string when the script exits nonzero or
// does not finish within 600000 ms.
QString BuildOnce(const char* script, const char* folder)
{
    const QString out = QStringLiteral(QUILLORY_TEST_WORK_DIR "/") + folder;
    QProcess build;
    build.setProcessChannelMode(QProcess::ForwardedChannels);
    build.start(QStringLiteral("bash"), {QStringLiteral(QUILLORY_FIXTURE_DIR "/") + script, out});
    if (!build.waitForFinished(600000) || build.exitCode() != 0) {
        qWarning("could not build %s", script);
        return {};
    }
    return out;
}

} // namespace

QString SmallVolumeFolder()
{
    // A function-local static, so the script runs only on the first call; later calls return the
    // same folder, or the same empty string if that build failed.
    static const QString folder = BuildOnce("make_volumes.sh", "volumes");
    return folder;
}

QStringList CliFinds(const QString& source, const QString& jobs)
{
    QProcess cli;
    QStringList arguments{QStringLiteral("find"), source};
    if (!jobs.isEmpty())
        arguments << QStringLiteral("--jobs") << jobs;
    cli.start(QStringLiteral(QUILLORY_BIN_DIR "/quillory-cli"), arguments);
    // On failure the list holds one line with quillory-cli's stderr, so a comparison with the
    // window's finds fails and shows the error.
    if (!cli.waitForFinished(600000) || cli.exitCode() != 0)
        return {QStringLiteral("quillory-cli failed: ") + QString::fromUtf8(cli.readAllStandardError())};
    QStringList finds;
    for (const QString& line : QString::fromUtf8(cli.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // section, key, cluster, picture size
        const QStringList fields = line.split(QLatin1Char('\t'));
        // Drops the picture size so the lines match WindowFinds' three fields, e.g.
        // "S\tK\t12\t640x480" becomes "S\tK\t12".
        finds.append(fields.mid(0, 3).join(QLatin1Char('\t')));
    }
    return finds;
}

QStringList WindowFinds(const TForm1& form)
{
    QStringList finds;
    for (const auto& section : form.Finds->List().Sections())
        for (const auto& entry : section.Entries)
            finds.append(QString::fromStdString(section.Name + "\t" + entry.Key + "\t" + entry.Value));
    return finds;
}

void UseLanguage(int languageNumber)
{
    RegValue language;
    language.Name = "Language";
    language.Type = RegValueType::Dword;
    language.Number = static_cast<std::uint32_t>(languageNumber);
    // The value is set inside the update callback, so the other values already in the registry
    // file are kept.
    UpdateRegistryFile(RegistryFilePath(), [&](RegDocument& document) {
        SetRegValue(document, "HKEY_CURRENT_USER\\SOFTWARE\\Brennwick\\Quillory", language);
    });
}

void SetDriveEntries(TForm1& form, const QStringList& entries)
{
    form.DriveBox->clear();
    form.DriveBox->addItems(entries);
    // Index -1 leaves nothing chosen when the list is empty.
    form.DriveBox->setCurrentIndex(entries.isEmpty() ? -1 : 0);
}

void ClickPair(SkinnedWindow& window, std::string_view pair)
{
    ButtonPair& p = window.Pair(pair);
    QTest::mouseClick(p.Label ? p.Label : p.A, Qt::LeftButton);
}

std::shared_ptr<QString> AnswerNextDialog(const char* pair)
{
    auto text = std::make_shared<QString>();
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, text, pair] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<SkinnedWindow*>(widget);
            if (!dialog || !dialog->IsModalRunning() || !dialog->isVisible())
                continue;
            // Stops polling before the click, which can end the dialog's modal loop, so each call
            // answers at most one dialog.
            poll->stop();
            poll->deleteLater();
            // The message is copied before the click; the shared pointer keeps it alive for the
            // caller after this lambda is gone.
            if (auto* info = dialog->findChild<QLabel*>(QStringLiteral("InfoLabel")))
                *text = info->text();
            ClickPair(*dialog, pair);
            return;
        }
    });
    poll->start();
    return text;
}

void AtNextPump(std::function<void()> action, int attempts)
{
    // Events may be handled once before the click reaches the Find button; wait for the scan.
    QTimer::singleShot(0, qApp, [action = std::move(action), attempts]() mutable {
        // Each zero-delay timer fires on one pass of the event loop. With the default 200
        // attempts, action runs on the first pass where OperationRunning is true, or after 200
        // passes without it.
        if (::OperationRunning || attempts <= 0)
            action();
        else
            AtNextPump(std::move(action), attempts - 1);
    });
}

LoopDevice::LoopDevice(const QString& image)
{
    QProcess losetup;
    // -f takes the first free loop device, --show prints its path, and -r attaches it read-only.
    losetup.start(QStringLiteral("losetup"), {QStringLiteral("-f"), QStringLiteral("--show"), QStringLiteral("-r"), image});
    // On failure or timeout path_ stays empty, which Path() reports and the destructor skips.
    if (losetup.waitForFinished(30000) && losetup.exitCode() == 0)
        path_ = QString::fromUtf8(losetup.readAllStandardOutput()).trimmed();
}

LoopDevice::~LoopDevice()
{
    if (!path_.isEmpty())
        QProcess::execute(QStringLiteral("losetup"), {QStringLiteral("-d"), path_});
}

bool RunningAsRoot()
{
    return ::geteuid() == 0;
}
