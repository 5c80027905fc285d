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

constexpr std::uint64_t LongestChunkBytes = NtfsChunkBitmapBytes;   // bitmap bytes, eight clusters each
constexpr std::uint64_t FirstPosition = 2; // raised before the first test: byte 3 comes first

} // namespace

void NTFSFind(const OpenVolume& volume, ScanHost& host, bool readAhead)
{
    const VolumeLayout& layout = volume.Layout();
    const auto clusterBytes = static_cast<std::int64_t>(layout.ClusterBytes());
    const std::uint64_t length = layout.ClusterBitmapLength;
    const std::int64_t longestChunk = static_cast<std::int64_t>(LongestChunkBytes) * 8 * clusterBytes;
    // A bitmap of eight bytes or fewer leaves no range to walk.
    if (length <= 8 || clusterBytes <= 0 || longestChunk > std::numeric_limits<std::int32_t>::max())
        return;
    const std::uint64_t clusterSize = static_cast<std::uint64_t>(clusterBytes);

    // Every chunk starts at a byte of eight free clusters: those are where the reads ahead go.
    std::uint64_t planned = FirstPosition;
    auto plan = [&layout, planned, length](std::uint64_t& sector) mutable {
        while (++planned < length)
            if (layout.BitmapByteFree(planned)) {
                sector = layout.NtfsClusterToSector(planned * 8);
                return true;
            }
        return false;
    };
    std::optional<ReadAhead> reads;
    MemoryStream stream;
    try {
        reads.emplace(volume, static_cast<std::size_t>(longestChunk), std::move(plan), readAhead);
    } catch (const std::exception&) {
        return;
    }
    const auto keepAlive = [&host] { host.PumpMessages(); };

    std::uint64_t position = FirstPosition;   // a byte of the bitmap
    do {
        ++position;
        host.PumpMessages();
        if (!host.OperationRunning()) {
            // A confirmed stop reads nothing more, ahead or not.
            reads->Stop();
            position = PassStopped(position, length - 8);
            continue;
        }
        StepGauge(host, position, length);
        host.ScanPosition(position * 8 * clusterSize, length * 8 * clusterSize);
        if (!layout.BitmapByteFree(position)) {
            position = PassAllocated(host, position, length - 8, length, 8 * clusterSize,
                                     [&layout](std::uint64_t byte) { return layout.BitmapByteFree(byte); });
            continue;
        }

        // The chunk reaches up to the next all-free byte, or 32 bytes when the very next one is.
        std::uint64_t runCount = LongestChunkBytes;
        for (std::uint64_t k = 1; k <= LongestChunkBytes; ++k) {
            if (layout.BitmapByteFree(position + k)) {
                runCount = k;
                break;
            }
        }
        if (runCount == 1)
            runCount = LongestChunkBytes;

        const auto size = static_cast<std::int32_t>(runCount * 8 * clusterSize);
        const NtfsClusterNumber firstCluster = position * 8;
        const auto bytes = reads->Read(layout.NtfsClusterToSector(firstCluster), static_cast<std::size_t>(size), keepAlive);
        if (!bytes)
            continue;
        const auto match = FindSignature(bytes->data(), bytes->size(), clusterSize);
        if (!match) {
            position += LongestChunkBytes;
            continue;
        }
        const NtfsClusterNumber found = firstCluster + match->Offset / clusterSize;
        position += runCount / 8 + 1;
        OfferCandidate(host, stream, *bytes, *match, KeptCluster(found));
    } while (position < length - 8);
}
