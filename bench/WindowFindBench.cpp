// Times the main window's Find on a volume, offscreen and driven by code, the way a click runs
// it: checks, reset, lock, the scan with the window's own pump, gauge and views, unlock.
//   usage: WindowFindBench SOURCE [RUNS]
// prints "WALL CPU FINDS": the best wall-clock and processor seconds of the runs, and the finds.
#include "shell/Unit1.h"
#include "shell/dialogs/MessageDialogs.h"
#include "shell/dialogs/Unit4b.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>

#include <sys/resource.h>

namespace {

// User and system time of this process so far.
double ProcessorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("usage: WindowFindBench SOURCE [RUNS]\n", stderr);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const std::unique_ptr<TForm4b> confirmation = CreateConfirmationDialog();
    TForm1 form;
    form.show();
    QApplication::processEvents();
    form.DriveBox->clear();
    form.DriveBox->addItem(QString::fromLocal8Bit(argv[1]) + QStringLiteral(" (FAT32)"));
    form.DriveBox->setCurrentIndex(0);

    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    double bestWall = 0;
    double bestCpu = 0;
    for (int run = 0; run < runs; ++run) {
        const double cpuBefore = ProcessorSeconds();
        QElapsedTimer clock;
        clock.start();
        form.Button1Click();
        const double wall = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        const double cpu = ProcessorSeconds() - cpuBefore;
        if (run == 0 || wall < bestWall)
            bestWall = wall;
        if (run == 0 || cpu < bestCpu)
            bestCpu = cpu;
    }
    std::printf("%.3f %.3f %d\n", bestWall, bestCpu, form.Finds->TotalCount());
    return 0;
}
