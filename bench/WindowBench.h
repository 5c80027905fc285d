// What the benchmarks of the main window share: the window offscreen as at start-up, the drive
// they give its Find, and the processor time they report.
#pragma once

#include "shell/Unit1.h"
#include "shell/dialogs/MessageDialogs.h"
#include "shell/dialogs/Unit4b.h"

#include <QApplication>
#include <QComboBox>
#include <QString>

#include <memory>

#include <sys/resource.h>

// User and system time of this process so far.
inline double ProcessorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Makes source (a FAT32 volume image or device) the only drive of the window's list, chosen.
inline void ChooseDrive(TForm1& form, const char* source)
{
    form.DriveBox->clear();
    form.DriveBox->addItem(QString::fromLocal8Bit(source) + QStringLiteral(" (FAT32)"));
    form.DriveBox->setCurrentIndex(0);
}

// The application on the offscreen platform, the one Confirmation dialog, and the main window
// shown, made in that order as at start-up.
class OffscreenWindow {
public:
    OffscreenWindow(int& argc, char** argv) : application_(Offscreen(argc), argv), confirmation_(CreateConfirmationDialog())
    {
        Form.show();
        QApplication::processEvents();
    }

private:
    static int& Offscreen(int& argc)
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return argc;
    }

    QApplication application_;
    std::unique_ptr<TForm4b> confirmation_;

public:
    TForm1 Form;
};
