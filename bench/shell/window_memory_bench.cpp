// The main window's memory with many finds listed: a Find on a volume, "View all" of the kind
// with the most finds, then the result list scrolled from top to bottom a page at a time, each
// page painted as the screen would get it. Offscreen, driven by code; window_memory_bench.sh
// builds the volume and runs it.
//   usage: window_memory_bench SOURCE
// prints one line per stage: the resident set size after it, the peak so far (MiB), and its
// wall-clock and processor time.
#include "../WindowBench.h"

#include "shell/Unit1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QScrollBar>

#include <cstdio>
#include <fstream>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

namespace {

double ResidentMiB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1 << 20);
}

double PeakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;   // kilobytes on Linux
}

// Processor seconds at the end of the last stage.
double stageStart = 0;

void Report(const char* stage, double seconds, const std::string& extra = {})
{
    const double processor = ProcessorSeconds();
    std::printf("%-20s rss %6.1f MiB  peak %6.1f MiB  %7.3f s wall %7.3f s processor  %s\n", stage, ResidentMiB(), PeakMiB(),
                seconds, processor - stageStart, extra.c_str());
    std::fflush(stdout);
    stageStart = processor;
}

double Seconds(const QElapsedTimer& clock)
{
    return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: window_memory_bench SOURCE\n", stderr);
        return 2;
    }
    OffscreenWindow window(argc, argv);
    TForm1& form = window.Form;
    Report("window shown", 0);

    ChooseDrive(form, argv[1]);
    QElapsedTimer clock;
    clock.start();
    form.Button1Click();
    const int jpg = form.JPGLabel2->text().toInt();
    const int gif = form.GIFLabel2->text().toInt();
    const int png = form.PngLabel2->text().toInt();
    Report("find", Seconds(clock),
           std::to_string(form.Finds->TotalCount()) + " finds: " + std::to_string(jpg) + " JPG, " + std::to_string(gif)
               + " GIF, " + std::to_string(png) + " PNG");

    // "View all" of the kind with the most finds.
    clock.restart();
    if (jpg >= gif && jpg >= png)
        form.JPGLabel3Click();
    else if (gif >= png)
        form.GIFLabel3Click();
    else
        form.PngLabel3Click();
    QListWidget* list = form.PreviewList;
    Report("view all", Seconds(clock), std::to_string(list->count()) + " items listed");

    // The list lays its items out in batches from the event loop; the scroll range grows with them.
    clock.restart();
    QScrollBar* bar = list->verticalScrollBar();
    // Events are handled for a few milliseconds each time: the layout's timer is due only then.
    for (int unchanged = 0; unchanged < 20;) {
        const int before = bar->maximum();
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        unchanged = bar->maximum() == before ? unchanged + 1 : 0;
    }
    Report("laid out", Seconds(clock), "scroll range " + std::to_string(bar->maximum()) + " pixels");

    // A page at a time to the bottom, every page painted.
    clock.restart();
    int pages = 0;
    for (int value = bar->minimum();; value += bar->pageStep()) {
        bar->setValue(std::min(value, bar->maximum()));
        list->viewport()->grab();
        ++pages;
        if (value >= bar->maximum())
            break;
    }
    Report("scrolled to the end", Seconds(clock), std::to_string(pages) + " pages painted");

    // Everything selected, as before a restore of all: every item repainted highlighted.
    clock.restart();
    form.SelectLabelClick();
    bar->setValue(bar->minimum());
    list->viewport()->grab();
    Report("all selected", Seconds(clock));
    return 0;
}
