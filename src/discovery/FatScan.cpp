#include "discovery/Clusters.h"
#include "discovery/FindSignature.h"
#include "discovery/ScanSteps.h"
#include "discovery/Scans.h"
#include "volume/Unit0.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

namespace {

constexpr std::int64_t LongestRun = FatRunClusters;

} // namespace

void FATFind(const OpenVolume& volume, ScanHost& host)
{
    const VolumeLayout& layout = volume.Layout();
    const auto clusterBytes = static_cast<std::int64_t>(layout.ClusterBytes());
    const std::int64_t totalClusters = layout.TotalClusters;
    // Eight clusters or fewer (or a size that could not be had) leave no range to walk, and no
    // divisor for the gauge.
    if (totalClusters <= 8 || clusterBytes <= 0 || LongestRun * clusterBytes > std::numeric_limits<std::int32_t>::max())
        return;
    const std::int64_t endBound = totalClusters - 8;
    const std::uint64_t clusterSize = static_cast<std::uint64_t>(clusterBytes);

    std::vector<std::uint8_t> buffer;
    MemoryStream stream;
    try {
        buffer.resize(static_cast<std::size_t>(LongestRun * clusterBytes));
    } catch (const std::bad_alloc&) {
        return;
    }

    std::int64_t cursor = 1;
    do {
        ++cursor;
        host.PumpMessages();
        if (!host.OperationRunning())
            continue;
        StepGauge(host, static_cast<std::uint64_t>(cursor), static_cast<std::uint64_t>(totalClusters));
        host.ScanPosition(static_cast<std::uint64_t>(cursor) * clusterSize, static_cast<std::uint64_t>(totalClusters) * clusterSize);
        if (!layout.FatEntryFree(static_cast<std::uint64_t>(cursor)))
            continue;

        std::int64_t run = 0;
        bool stopped = false;
        do {
            host.PumpMessages();
            if (!host.OperationRunning()) {
                stopped = true;
                break;
            }
            ++run;
        } while (layout.FatEntryFree(static_cast<std::uint64_t>(cursor + run)) && run < LongestRun);
        if (stopped)
            continue;
        // A lone free cluster is read with the 31 after it, whatever their state.
        if (run == 1)
            run = LongestRun;

        const auto length = static_cast<std::int32_t>(run * clusterBytes);
        if (!volume.ReadVolumeSectors(layout.FatClusterToSector(static_cast<FatCluster>(cursor)), buffer.data(), length))
            continue;
        const auto match = FindSignature(buffer.data(), static_cast<std::size_t>(length), static_cast<std::size_t>(clusterBytes));
        if (!match) {
            cursor += LongestRun;
            continue;
        }
        const auto found = static_cast<FatCluster>(cursor + static_cast<std::int64_t>(match->Offset) / clusterBytes);
        // The cluster right after the run is passed over, as the next step starts at cursor + 1.
        cursor += run;
        OfferCandidate(host, stream, std::span(buffer.data(), static_cast<std::size_t>(length)), *match, found);
    } while (cursor < endBound);
}
