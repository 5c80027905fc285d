// How long "View all" takes to fill the result list with 10,000 finds and their thumbnails, and
// how quickly the window answers meanwhile: the longest wait of a 1 ms timer during the fill is
// the longest a Stop click can wait for its handler, and the time from a confirmed Stop to the
// idle window is measured too. Offscreen; prints the figures.
#include "shell/Unit1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int Finds = 10000;

std::string ScratchFolder()
{
    char pattern[] = "/tmp/quillory-fill-bench-XXXXXX";
    const char* folder = ::mkdtemp(pattern);
    if (!folder) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    return folder;
}

// A found list of Finds JPEG keys and as many distinct 80x80 thumbnails.
void GiveFinds(TForm1& form, const std::string& folder)
{
    const std::string path = folder + "/FindList.txt";
    {
        std::ofstream out(path);
        out << "[Jpg]\n";
        for (int i = 1; i <= Finds; ++i)
            out << "Image " << i << ".jpg=" << 1000 + i * 32 << "\n";
    }
    form.Finds->SetView(nullptr);
    form.Finds = std::make_unique<FoundImages>(path, &form);
    form.JpgList.clear();
    for (int i = 0; i < Finds; ++i) {
        QImage thumbnail(ThumbnailSide, ThumbnailSide, QImage::Format_RGB32);
        thumbnail.fill(QColor::fromHsv(i % 360, 180, 230));
        QPainter painter(&thumbnail);
        painter.fillRect(10 + i % 40, 20, 30, 30, Qt::darkBlue);
        form.JpgList.append(thumbnail);
    }
}

struct FillRun {
    double Milliseconds = 0;
    double LongestWait = 0; // between two ticks of a 1 ms timer
    int Items = 0;
};

FillRun Fill(TForm1& form, int stopAfterMs = -1)
{
    FillRun run;
    QElapsedTimer clock;
    qint64 lastTick = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        run.LongestWait = std::max(run.LongestWait, (now - lastTick) / 1e6);
        lastTick = now;
    });
    qint64 stopAt = -1;
    if (stopAfterMs >= 0)
        QTimer::singleShot(stopAfterMs, [&] {
            stopAt = clock.nsecsElapsed();
            ::OperationRunning = false; // as a confirmed Stop leaves it
        });
    ticker.start(1);
    clock.start();
    form.JPGLabel3Click();
    const qint64 end = clock.nsecsElapsed();
    ticker.stop();
    run.Milliseconds = (stopAt >= 0 ? end - stopAt : end) / 1e6;
    run.Items = form.PreviewList->count();
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string folder = ScratchFolder();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(folder + "/config"));
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(folder));
    qputenv("QUILLORY_REPORT_URL", "");
    QApplication app(argc, argv);
    TForm1 form;
    form.show();
    QApplication::processEvents();
    GiveFinds(form, folder);

    std::vector<FillRun> runs;
    for (int i = 0; i < 3; ++i)
        runs.push_back(Fill(form));
    const FillRun best = *std::min_element(runs.begin(), runs.end(),
                                           [](const FillRun& a, const FillRun& b) { return a.Milliseconds < b.Milliseconds; });
    double longestWait = 0;
    for (const FillRun& run : runs)
        longestWait = std::max(longestWait, run.LongestWait);
    std::printf("fill of %d finds: best %.0f ms of runs", best.Items, best.Milliseconds);
    for (const FillRun& run : runs)
        std::printf(" %.0f", run.Milliseconds);
    std::printf(" ms\nlongest wait of a 1 ms timer during the fills: %.1f ms\n", longestWait);

    const FillRun stopped = Fill(form, 300);
    std::printf("stop 300 ms into a fill: idle %.1f ms later, %d items kept\n", stopped.Milliseconds, stopped.Items);

    std::filesystem::remove_all(folder);
    return 0;
}
