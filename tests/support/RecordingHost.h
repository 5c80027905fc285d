// A scan host that records what a scan offers and how it drives the host, for the scan and
// restore tests; it can pass the candidates on to a real found-image list.
#pragma once

#include "discovery/FoundImages.h"
#include "discovery/ScanHost.h"

#include <cstdint>
#include <vector>

// What a scan offered.
struct Offer {
    ImageKinds Kinds;
    FoundCluster Cluster = 0;
    std::size_t Bytes = 0;          // stream size: the run from the candidate's cluster on
    std::vector<std::uint8_t> Head; // the stream's first bytes
};

class RecordingHost : public ScanHost {
public:
    // finds: when given, candidates go on to it; otherwise they are only recorded.
    explicit RecordingHost(FoundImages* finds = nullptr) : finds_(finds) {}

    void PumpMessages() noexcept override;
    bool OperationRunning() const noexcept override { return running_; }
    int GaugePercent() const noexcept override { return gauge_; }
    void AdvanceGauge() noexcept override;
    void AddFoundImage(ImageKinds kinds, MemoryStream& stream, FoundCluster cluster) noexcept override;

    // Clears OperationRunning at the given pump (1 = the first).
    void StopAtPump(std::uint64_t pump) { stopAtPump_ = pump; }

    std::vector<Offer> Offers;
    std::uint64_t Pumps = 0;
    std::uint64_t PumpsAtStop = 0;
    std::uint64_t GaugeAdvances = 0;
    std::uint64_t GaugeAdvancesAtStop = 0;

private:
    FoundImages* finds_;
    bool running_ = true;
    int gauge_ = 0;
    std::uint64_t stopAtPump_ = 0;
};
