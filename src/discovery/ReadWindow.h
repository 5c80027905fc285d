// The stretch of consecutive clusters the carving walk has read from the volume, as it needs
// them. Only the last piece read is held (at most PieceBytes): a picture followed for 64 MiB is
// walked and graded through pieces of its own (ExtentPieces), and the walk reads a cluster it
// comes back to afresh.
#pragma once

#include "discovery/FreeClusters.h"
#include "imaging/FillableBuffer.h"
#include "volume/Unit0.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

class ReadWindow {
public:
    // Bytes one read of the window takes at most, and one read again when the walk comes back.
    static constexpr std::uint64_t PieceBytes = std::uint64_t{1} << 20;
    static constexpr std::uint64_t AgainBytes = std::uint64_t{64} << 10;

    ReadWindow(const OpenVolume& volume, const FreeClusters& space)
        : volume_(volume), space_(space), clusterBytes_(space.ClusterBytes()),
          pieceClusters_(std::max<std::uint64_t>(1, PieceBytes / std::max<std::uint64_t>(1, clusterBytes_)))
    {
    }

    void Reset(std::uint64_t first)
    {
        first_ = end_ = first;
        heldFirst_ = heldEnd_ = first;
    }
    std::uint64_t First() const { return first_; }
    std::uint64_t End() const { return end_; }
    bool Covers(std::uint64_t cluster) const { return cluster >= first_ && cluster < end_; }

    // Forgets the clusters before cluster, which must be covered.
    void DropBefore(std::uint64_t cluster) { first_ = cluster; }

    // Covers [first, end) again, as it did before: those clusters were all read then. The piece
    // held stays, being the volume's bytes wherever it lies.
    void Restore(std::uint64_t first, std::uint64_t end)
    {
        first_ = first;
        end_ = end;
    }

    // Bytes read from the volume so far.
    std::uint64_t BytesRead() const { return bytesRead_; }

    // Reads count more clusters after End(), a piece at a time. False (nothing added) when a read
    // fails.
    bool Extend(std::uint64_t count);

    // The bytes of cluster (covered), read again when the piece held is another. Empty when the
    // read fails.
    std::span<const std::uint8_t> Cluster(std::uint64_t cluster);

private:
    bool ReadHeld(std::uint64_t first, std::uint64_t count);

    const OpenVolume& volume_;
    const FreeClusters& space_;
    std::uint64_t clusterBytes_;
    std::uint64_t pieceClusters_;
    std::uint64_t first_ = 0;
    std::uint64_t end_ = 0;
    FillableBuffer<std::uint8_t> held_;   // the clusters [heldFirst_, heldEnd_)
    std::uint64_t heldFirst_ = 0;
    std::uint64_t heldEnd_ = 0;
    std::uint64_t bytesRead_ = 0;
};
