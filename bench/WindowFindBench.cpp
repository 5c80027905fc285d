// Times the main window's Find on a volume, offscreen and driven by code, the way a click runs
// it: checks, reset, lock, the scan with the window's own pump, gauge and views, unlock.
//   usage: WindowFindBench SOURCE [RUNS]
// prints "WALL CPU FINDS LONGEST": the best wall-clock and processor seconds of the runs, the
// finds, and the longest time in milliseconds (over all runs) that the window's event queue went
// unserved during a Find: how long a Stop click or a repaint may have to wait at most.
#include "WindowBench.h"

#include "shell/Unit1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("usage: WindowFindBench SOURCE [RUNS]\n", stderr);
        return 2;
    }
    OffscreenWindow window(argc, argv);
    TForm1& form = window.Form;
    ChooseDrive(form, argv[1]);

    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    // A timer that wants to run every millisecond runs only when the scan pumps.
    QElapsedTimer sinceTick;
    qint64 longestMs = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        longestMs = std::max(longestMs, sinceTick.restart());
    });

    double bestWall = 0;
    double bestCpu = 0;
    for (int run = 0; run < runs; ++run) {
        const double cpuBefore = ProcessorSeconds();
        QElapsedTimer clock;
        clock.start();
        sinceTick.start();
        probe.start();
        form.Button1Click();
        probe.stop();
        longestMs = std::max(longestMs, sinceTick.elapsed());
        const double wall = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        const double cpu = ProcessorSeconds() - cpuBefore;
        if (run == 0 || wall < bestWall)
            bestWall = wall;
        if (run == 0 || cpu < bestCpu)
            bestCpu = cpu;
    }
    std::printf("%.3f %.3f %d %lld\n", bestWall, bestCpu, form.Finds->TotalCount(), static_cast<long long>(longestMs));
    return 0;
}
