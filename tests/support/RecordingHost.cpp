/*
 * Counts pumps and gauge steps, clears the running flag at the chosen pump and notes both counts
 * at that moment, and records each offered candidate before passing it on.
 */
#include "support/RecordingHost.h"

#include <algorithm>

void RecordingHost::PumpMessages() noexcept
{
    ++Pumps;
    if (running_ && stopAtPump_ != 0 && Pumps == stopAtPump_) {
        running_ = false;
        PumpsAtStop = Pumps;
        GaugeAdvancesAtStop = GaugeAdvances;
    }
}

void RecordingHost::AdvanceGauge() noexcept
{
    ++GaugeAdvances;
    // The percentage stops at 100, while GaugeAdvances keeps counting every call.
    if (gauge_ < 100)
        ++gauge_;
}

void RecordingHost::AddFoundImage(ImageKinds kinds, MemoryStream& stream, FoundCluster cluster) noexcept
{
    const auto bytes = stream.Remaining();
    Offers.push_back(Offer{kinds, cluster, stream.Size(),
                           std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + std::min<std::size_t>(bytes.size(), 16))});
    if (finds_)
        finds_->AddFoundImage(kinds, stream, cluster);
}
