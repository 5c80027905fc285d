/*
 * Keeps one held buffer of volume bytes. Extend reads new clusters past End a piece at a time, and
 * Cluster serves a cluster from the held piece or rereads up to AgainBytes from that cluster on.
 * ReadHeld empties the held range before reading, so after a failed read no old bytes are served.
 */
#include "discovery/ReadWindow.h"

#include <limits>

bool ReadWindow::ReadHeld(std::uint64_t first, std::uint64_t count)
{
    heldFirst_ = heldEnd_ = first;
    const std::uint64_t bytes = count * clusterBytes_;
    // The length must fit the signed 32-bit count ReadVolumeSectors takes; with 4096-byte clusters
    // that is at most 524287 clusters.
    if (count == 0 || bytes > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
        return false;
    try {
        SizeForFilling(held_, static_cast<std::size_t>(bytes), static_cast<std::size_t>(PieceBytes));
    } catch (...) {
        return false;
    }
    // Counted before the read, so failed reads count as well.
    bytesRead_ += bytes;
    if (!volume_.ReadVolumeSectors(space_.Sector(first), held_.data(), static_cast<std::int32_t>(bytes)))
        return false;
    heldEnd_ = first + count;
    return true;
}

bool ReadWindow::Extend(std::uint64_t count)
{
    if (count == 0)
        return false;
    // Every piece is read, so that an unreadable cluster anywhere in them adds none of them.
    for (std::uint64_t done = 0; done < count;) {
        const std::uint64_t piece = std::min(pieceClusters_, count - done);
        if (!ReadHeld(end_ + done, piece))
            return false;
        done += piece;
    }
    end_ += count;
    return true;
}

std::span<const std::uint8_t> ReadWindow::Cluster(std::uint64_t cluster)
{
    // The reread takes at least one cluster and stops at end_, never reading past what the window
    // covers.
    if ((cluster < heldFirst_ || cluster >= heldEnd_) && !ReadHeld(cluster, std::min(std::max<std::uint64_t>(1, AgainBytes / clusterBytes_), end_ - cluster)))
        return {};
    return std::span<const std::uint8_t>(held_).subspan(static_cast<std::size_t>((cluster - heldFirst_) * clusterBytes_),
                                                        static_cast<std::size_t>(clusterBytes_));
}
