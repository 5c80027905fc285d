#include "discovery/Clusters.h"
#include "discovery/FindSignature.h"
#include "discovery/ReadAhead.h"
#include "discovery/ScanSteps.h"
#include "discovery/Scans.h"
#include "volume/Unit0.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <exception>
#include <optional>
#include <vector>

namespace {

constexpr std::int64_t LongestRun = FatRunClusters;

// The walk of the FAT scan over whatever says which clusters are free: the FAT copy, or the
// allocation bitmap of exFAT, whose clusters are numbered and sized the same way.
template <typename ClusterFree>
void FreeRunFind(const OpenVolume& volume, ScanHost& host, ClusterFree free, bool readAhead)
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

    // Every run starts at a free cluster: those are where the reads ahead go.
    std::int64_t planned = 1;
    auto plan = [&layout, free, planned, endBound](std::uint64_t& sector) mutable {
        while (++planned <= endBound)
            if (free(static_cast<std::uint64_t>(planned))) {
                sector = layout.ClusterSector(static_cast<std::uint64_t>(planned));
                return true;
            }
        return false;
    };
    std::optional<ReadAhead> reads;
    MemoryStream stream;
    try {
        reads.emplace(volume, static_cast<std::size_t>(LongestRun * clusterBytes), std::move(plan), readAhead);
    } catch (const std::exception&) {
        return;
    }
    const auto keepAlive = [&host] { host.PumpMessages(); };

    std::int64_t cursor = 1;
    do {
        ++cursor;
        host.PumpMessages();
        if (!host.OperationRunning()) {
            // A confirmed stop reads nothing more, ahead or not.
            reads->Stop();
            cursor = static_cast<std::int64_t>(PassStopped(static_cast<std::uint64_t>(cursor), static_cast<std::uint64_t>(endBound)));
            continue;
        }
        StepGauge(host, static_cast<std::uint64_t>(cursor), static_cast<std::uint64_t>(totalClusters));
        host.ScanPosition(static_cast<std::uint64_t>(cursor) * clusterSize, static_cast<std::uint64_t>(totalClusters) * clusterSize);
        if (!free(static_cast<std::uint64_t>(cursor))) {
            cursor = static_cast<std::int64_t>(PassAllocated(host, static_cast<std::uint64_t>(cursor),
                                                             static_cast<std::uint64_t>(endBound),
                                                             static_cast<std::uint64_t>(totalClusters), clusterSize, free));
            continue;
        }

        std::int64_t run = 0;
        bool stopped = false;
        do {
            host.PumpMessages();
            if (!host.OperationRunning()) {
                reads->Stop();
                stopped = true;
                break;
            }
            ++run;
        } while (free(static_cast<std::uint64_t>(cursor + run)) && run < LongestRun);
        if (stopped)
            continue;
        // A lone free cluster is read with the 31 after it, whatever their state.
        if (run == 1)
            run = LongestRun;

        const auto length = static_cast<std::int32_t>(run * clusterBytes);
        const auto bytes = reads->Read(layout.ClusterSector(static_cast<std::uint64_t>(cursor)),
                                       static_cast<std::size_t>(length), keepAlive);
        if (!bytes)
            continue;
        const auto match = FindSignature(bytes->data(), bytes->size(), static_cast<std::size_t>(clusterBytes));
        if (!match) {
            cursor += LongestRun;
            continue;
        }
        const auto found = static_cast<FatCluster>(cursor + static_cast<std::int64_t>(match->Offset) / clusterBytes);
        // The cluster right after the run is passed over, as the next step starts at cursor + 1.
        cursor += run;
        OfferCandidate(host, stream, *bytes, *match, found);
    } while (cursor < endBound);
}

} // namespace

void FATFind(const OpenVolume& volume, ScanHost& host, bool readAhead)
{
    const VolumeLayout& layout = volume.Layout();
    FreeRunFind(volume, host, [&layout](std::uint64_t cluster) { return layout.FatEntryFree(cluster); }, readAhead);
}

void ExFATFind(const OpenVolume& volume, ScanHost& host, bool readAhead)
{
    const VolumeLayout& layout = volume.Layout();
    FreeRunFind(volume, host, [&layout](std::uint64_t cluster) { return layout.ExfatClusterIsFree(cluster); }, readAhead);
}
