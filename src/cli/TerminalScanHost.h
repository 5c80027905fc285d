// quillory-cli's side of a scan: the pump that notices Ctrl-C, a progress bar on a terminal (or a
// closing summary line otherwise), and one stdout line per find.
#pragma once

// The host's users start, clear and read the stop requests its pump honours.
#include "cli/StopRequest.h"
#include "discovery/FoundImages.h"
#include "discovery/ScanHost.h"
#include "volume/Unit0.h"

class ParallelAcceptance;

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

// The bytes of the volume's sectors, as the progress bar shows its end.
std::uint64_t VolumeBytes(const VolumeLayout& layout);

class TerminalScanHost : public ScanHost, public FoundView {
public:
    // printFinds: write "section TAB key TAB cluster TAB WIDTHxHEIGHT" to stdout for every find.
    TerminalScanHost(FoundImages& finds, bool printFinds);

    // Starts a scan of a volume of volumeBytes (0: unknown): the operation runs, the gauge is at
    // 0, the clock starts. With decoding, candidates go to its worker threads and finds are
    // recorded at the pumps; without, each candidate is decoded on the spot.
    void BeginScan(std::uint64_t volumeBytes, ParallelAcceptance* decoding = nullptr);
    // Ends it: what is still being decoded is recorded, the operation stops, and the bar gives
    // way to a closing summary line on stderr, unless the reader of stdout went away.
    void EndScan();
    bool WasStopped() const { return stopped_; }

    void PumpMessages() noexcept override;
    bool OperationRunning() const noexcept override { return running_; }
    int GaugePercent() const noexcept override { return gauge_; }
    void AdvanceGauge() noexcept override;
    void ScanPosition(std::uint64_t done, std::uint64_t total) noexcept override;
    void AddFoundImage(ImageKinds kinds, MemoryStream& stream, FoundCluster cluster) noexcept override;

    void FindRecorded(ImageKind kind, const FoundEntry& entry, FoundCluster cluster, const PixelBitmap& picture) override;
    // A find line shows the picture's size only.
    bool ShowsPictures() const override { return false; }

protected:
    // The stdout line (without its newline) for a find just recorded.
    virtual std::string FindLine(ImageKind kind, const FoundEntry& entry, FoundCluster cluster, const PixelBitmap& picture);

private:
    void DrawBar();
    void ClearBar();
    double ElapsedSeconds() const;

    FoundImages& finds_;
    ParallelAcceptance* decoding_ = nullptr;
    bool printFinds_;
    bool barOnTerminal_;
    bool findsOnTerminal_;
    bool running_ = false;
    bool stopped_ = false;
    bool barShown_ = false;
    int gauge_ = 0;
    std::uint32_t pumpsSinceClock_ = 0;
    std::uint64_t volumeBytes_ = 0;
    std::uint64_t done_ = 0;
    std::uint64_t total_ = 0;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastDraw_;
};
