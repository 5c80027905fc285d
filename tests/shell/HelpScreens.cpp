// Takes the help pages' pictures from the real windows: the main window during and after a Find
// on the FAT32 photo volume (attached as a read-only loop device, so it needs root), the result
// list, Options, About, and the questions a restore asks. scripts/help-screenshots.sh runs it
// under Xvfb.
//   help_screens OUTPUT_FOLDER
#include "MainWindowTestSupport.h"

#include "settings/RegUnit.h"
#include "shell/LinkLabel.h"
#include "shell/dialogs/MessageDialogs.h"
#include "shell/dialogs/Unit4b.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {

QString Output;

void Save(QWidget& window, const char* name)
{
    // Let the window paint what the last step changed before it is taken.
    for (int i = 0; i < 10; ++i) {
        QApplication::processEvents();
        QTest::qWait(20);
    }
    const QString path = Output + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png");
    if (!window.grab().save(path))
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
}

// Grabs the next modal dialog when it runs, presses its pair to close it, and then arms next.
void GrabNextDialog(const char* name, const char* closingPair, std::function<void()> next = {})
{
    auto* poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [poll, name, closingPair, next] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<SkinnedWindow*>(widget);
            if (!dialog || !dialog->IsModalRunning() || !dialog->isVisible())
                continue;
            poll->stop();
            poll->deleteLater();
            Save(*dialog, name);
            if (auto* info = dialog->findChild<QLabel*>(QStringLiteral("InfoLabel")))
                std::fprintf(stderr, "%s: %s\n", name, qPrintable(info->text()));
            if (next)
                next();
            ClickPair(*dialog, closingPair);
            return;
        }
    });
    poll->start();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: help_screens OUTPUT_FOLDER\n");
        return 2;
    }
    Output = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(Output);
    if (!RunningAsRoot()) {
        std::fprintf(stderr, "help_screens attaches a loop device and needs root\n");
        return 1;
    }
    const QString photos = QString::fromStdString(VolumeImage("fat32_c4k"));
    const LoopDevice device(photos);
    if (device.Path().isEmpty()) {
        std::fprintf(stderr, "could not attach %s\n", qPrintable(photos));
        return 1;
    }

    UseLanguage(1);
    // The Options field shows this folder instead of the scratch home the script runs in.
    WriteRegString(HKEY_CURRENT_USER, SettingsKeyPath, "SaveDir", "/home/ann/Pictures/Restored");
    TForm1 form;
    const std::unique_ptr<TForm4b> confirmation = CreateConfirmationDialog();
    form.CenterOnScreen();
    form.show();
    QTest::qWait(200);
    const QString entry = device.Path() + QStringLiteral(" (FAT32)");
    const int index = form.DriveBox->findText(entry);
    if (index < 0) {
        std::fprintf(stderr, "%s is not in the drive list\n", qPrintable(entry));
        return 1;
    }
    form.DriveBox->setCurrentIndex(index);
    Save(form, "main-window-start");

    // Half-way through the scan: the gauge, the counts so far and Stop.
    bool taken = false;
    std::function<void()> takeWhenHalfway = [&] {
        if (!::OperationRunning || taken)
            return;
        if (form.ProgressBar->value() >= form.ProgressBar->maximum() / 2) {
            taken = true;
            Save(form, "main-window-scanning");
        } else {
            QTimer::singleShot(5, &form, takeWhenHalfway);
        }
    };
    AtNextPump(takeWhenHalfway);
    ClickPair(form, "Button1");

    QTest::mouseClick(form.JPGLabel3, Qt::LeftButton);
    for (int row = 0; row < form.PreviewList->count() && row < 6; row += 2)
        form.PreviewList->item(row)->setSelected(true);
    Save(form, "main-window-results");

    GrabNextDialog("options", "Button3");
    ClickPair(form, "TopButton1");
    GrabNextDialog("about", "Button1");
    ClickPair(form, "TopButton3");

    // A real restore of the selected finds into a scratch folder: the question, the note that
    // comes before the first restore, and the closing count.
    const QTemporaryDir target;
    RestoreFolder = target.path().toStdString();
    GrabNextDialog("restore-question", "Button1", [] {
        GrabNextDialog("important-note", "Button1", [] { GrabNextDialog("restore-done", "Button1"); });
    });
    ClickPair(form, "Button2");

    form.close();
    return 0;
}
