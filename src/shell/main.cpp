// Quillory's entry: hands over to a running instance, or creates the main window and the
// Confirmation dialog and runs the event loop until the main window closes.
#include "shell/SingleInstance.h"
#include "shell/Unit1.h"
#include "shell/dialogs/MessageDialogs.h"
#include "shell/dialogs/Unit4b.h"

#include <QApplication>
#include <QThread>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);

    if (AskRunningInstanceToRestore()) {
        // The running window comes to the front on its own; give it the moment it needs.
        QThread::msleep(500);
        return 0;
    }

    QApplication::setApplicationDisplayName(QStringLiteral("Quillory"));
    // Wayland desktops match the window to its desktop entry and icon by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.quillory.Quillory"));
    TForm1 form;
    const std::unique_ptr<TForm4b> confirmation = CreateConfirmationDialog();
    form.CenterOnScreen();
    form.show();
    return QApplication::exec();
}
