/*
 * Serves as the scan's host on a terminal. BeginScan resets it; PumpMessages, ScanPosition and
 * AddFoundImage run during the walk; EndScan finishes it. Candidates are either recorded in
 * FoundImages at once or offered to a ParallelAcceptance, whose ready results are recorded at each
 * pump. A stop request or failed stdout clears running_ and marks the scan stopped. A progress bar
 * on stderr is redrawn at most every 100 ms when stderr is a terminal, and cleared before find
 * lines and the closing summary.
 */
#include "cli/TerminalScanHost.h"

#include "discovery/ParallelAcceptance.h"
#include "cli/RunOutcome.h"
#include "cli/StopRequest.h"
#include "volume/Unit0.h"

#include <cinttypes>
#include <cstdio>
#include <string>

#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr auto RedrawInterval = std::chrono::milliseconds(100);
// The clock is read only every so many pumps, so the pump stays a counter and a test.
constexpr std::uint32_t PumpsPerClockRead = 64;
// Ten cells, so each one stands for 10% of the walk.
constexpr int BarCells = 10;

std::string Duration(double seconds)
{
    const long whole = seconds < 0 ? 0 : static_cast<long>(seconds + 0.5);
    char text[32];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}

// Width of the terminal on stderr; 80 when stderr is no terminal or it reports 0 columns.
int TerminalColumns()
{
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

} // namespace

// Both terminal checks are made once here, so a later redirection is not noticed.
TerminalScanHost::TerminalScanHost(FoundImages& finds, bool printFinds)
    : finds_(finds),
      printFinds_(printFinds),
      barOnTerminal_(isatty(STDERR_FILENO) == 1),
      findsOnTerminal_(isatty(STDOUT_FILENO) == 1)
{
    finds_.SetView(this);
}

// Widened to 64 bits before multiplying, e.g. 2,000,000 sectors of 512 bytes give 1,024,000,000.
std::uint64_t VolumeBytes(const VolumeLayout& layout)
{
    return std::uint64_t{layout.TotalSectors} * static_cast<std::uint32_t>(layout.BytesPerSector);
}

// Resets every counter so one host can serve several scans; lastDraw_ starts at start_, so the
// first timed redraw waits a full interval.
void TerminalScanHost::BeginScan(std::uint64_t volumeBytes, ParallelAcceptance* decoding)
{
    volumeBytes_ = volumeBytes;
    decoding_ = decoding;
    running_ = true;
    stopped_ = false;
    gauge_ = 0;
    done_ = total_ = 0;
    start_ = lastDraw_ = std::chrono::steady_clock::now();
    if (barOnTerminal_)
        DrawBar();
}

void TerminalScanHost::EndScan()
{
    // The candidates offered before a stop are recorded, as they are when each is decoded on
    // the spot.
    if (decoding_)
        decoding_->Finish([this] { PumpMessages(); });
    decoding_ = nullptr;
    running_ = false;
    ClearBar();
    // find | head -1: the reader has what it wanted, and a summary would only be noise.
    if (OutputReaderGone())
        return;
    char line[256];
    // Sizes are shown in MiB by shifting right 20 bits, e.g. 1,610,612,736 bytes give 1536.
    std::snprintf(line, sizeof line, "%d JPG, %d GIF, %d PNG found; %llu of %llu MiB walked in %s%s\n",
                  finds_.Count(ImageKind::Jpg), finds_.Count(ImageKind::Gif), finds_.Count(ImageKind::Png),
                  static_cast<unsigned long long>(done_ >> 20), static_cast<unsigned long long>(total_ >> 20),
                  Duration(ElapsedSeconds()).c_str(), stopped_ ? " (stopped)" : "");
    std::fputs(line, stderr);
}

void TerminalScanHost::PumpMessages() noexcept
{
    if (decoding_)
        decoding_->RecordReady();
    // Checked on every pump; once set, stopped_ stays true until the next BeginScan.
    if ((StopRequested() || StandardOutputFailed()) && running_) {
        running_ = false;
        stopped_ = true;
    }
    // Without a bar this returns before counting. With one, the clock is read once per 64 pumps,
    // and the bar is redrawn only if 100 ms have passed.
    if (!barOnTerminal_ || ++pumpsSinceClock_ < PumpsPerClockRead)
        return;
    pumpsSinceClock_ = 0;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastDraw_ >= RedrawInterval) {
        lastDraw_ = now;
        DrawBar();
    }
}

void TerminalScanHost::AdvanceGauge() noexcept
{
    // Saturates at 100 instead of wrapping.
    if (gauge_ < 100)
        ++gauge_;
}

void TerminalScanHost::ScanPosition(std::uint64_t done, std::uint64_t total) noexcept
{
    // The NTFS bitmap is kept in whole clusters and so covers more than the volume; its tail is
    // walked quickly and shown as the volume's end.
    if (volumeBytes_ > 0 && total > volumeBytes_)
        total = volumeBytes_;
    // done is clipped too, so the bar never passes 100%, e.g. done 1,000,001,536 of a
    // 1,000,000,000-byte volume shows as full.
    done_ = done < total ? done : total;
    total_ = total;
}

void TerminalScanHost::AddFoundImage(ImageKinds kinds, MemoryStream& stream, FoundCluster cluster) noexcept
{
    // With a decoding pool the candidate is offered along with the pump to call while it waits;
    // otherwise it is recorded right away.
    if (decoding_)
        decoding_->Offer(kinds, stream, cluster, [this] { PumpMessages(); });
    else
        finds_.AddFoundImage(kinds, stream, cluster);
}

void TerminalScanHost::FindRecorded(ImageKind kind, const FoundEntry& entry, FoundCluster cluster, const PixelBitmap& picture)
{
    // After stdout has failed, no more find lines are attempted.
    if (!printFinds_ || StandardOutputFailed())
        return;
    // A find line on the same terminal would otherwise be glued to the bar.
    if (findsOnTerminal_)
        ClearBar();
    const std::string line = FindLine(kind, entry, cluster, picture);
    std::printf("%s\n", line.c_str());
    // A failed line (a full disk, a reader gone) stops the scan at its next pump.
    FlushStandardOutput();
    // The bar comes back only when it was cleared for a find line on the terminal.
    if (findsOnTerminal_ && barOnTerminal_)
        DrawBar();
}

std::string TerminalScanHost::FindLine(ImageKind kind, const FoundEntry& entry, FoundCluster cluster, const PixelBitmap& picture)
{
    const std::string_view section = SectionName(kind);
    const std::string_view key = entry.Key;
    char line[128];
    // Section, key, cluster and width x height, separated by tabs. The views are printed by length
    // since they need not end in a null, and snprintf cuts any line past 127 characters.
    std::snprintf(line, sizeof line, "%.*s\t%.*s\t%" PRId32 "\t%dx%d", static_cast<int>(section.size()), section.data(),
                  static_cast<int>(key.size()), key.data(), cluster, picture.Width, picture.Height);
    return line;
}

double TerminalScanHost::ElapsedSeconds() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void TerminalScanHost::DrawBar()
{
    if (!barOnTerminal_)
        return;
    // With no total yet the fraction is 0. For example, 256 of 1024 MiB gives 0.25: 25% and 2
    // filled cells, since 2.5 is truncated.
    const double fraction = total_ ? static_cast<double>(done_) / static_cast<double>(total_) : 0.0;
    const int filled = static_cast<int>(fraction * BarCells);
    std::string bar(static_cast<std::size_t>(filled < BarCells ? filled : BarCells), '#');
    bar.resize(BarCells, '.');
    const double elapsed = ElapsedSeconds();
    // Remaining time is elapsed × (1 − f) / f, e.g. 60 s at 0.25 gives 180 s, shown as "3:00".
    // Below 0.1% it shows "?".
    const std::string left = fraction > 0.001 ? Duration(elapsed * (1.0 - fraction) / fraction) : "?";

    char line[256];
    std::snprintf(line, sizeof line, "%3d%% [%s] %llu/%llu MiB  JPG %d GIF %d PNG %d  %s elapsed %s left%s",
                  static_cast<int>(fraction * 100), bar.c_str(), static_cast<unsigned long long>(done_ >> 20),
                  static_cast<unsigned long long>(total_ >> 20), finds_.Count(ImageKind::Jpg),
                  finds_.Count(ImageKind::Gif), finds_.Count(ImageKind::Png), Duration(elapsed).c_str(),
                  left.c_str(), running_ ? "" : "  stopping");
    std::string text = line;
    const int columns = TerminalColumns();
    // Kept below the terminal width so the line never wraps, which would defeat the
    // carriage-return overwrite.
    if (static_cast<int>(text.size()) >= columns)
        text.resize(static_cast<std::size_t>(columns > 1 ? columns - 1 : 0));
    // The carriage return goes back to column 0, and the erase sequence removes whatever was left
    // of a longer earlier bar.
    std::fprintf(stderr, "\r%s\033[K", text.c_str());
    std::fflush(stderr);
    barShown_ = true;
}

void TerminalScanHost::ClearBar()
{
    // Writes nothing when no bar is on screen, so stderr stays untouched when it is no terminal.
    if (!barShown_)
        return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    barShown_ = false;
}
