// The bytes of a stretch of consecutive clusters, read from the volume as the carving walk needs
// them. Each cluster is read once while the walk stays in one free run; bytes behind the walk are
// dropped lazily, so a step of one cluster costs no copy.
#pragma once

#include "discovery/FreeClusters.h"
#include "volume/Unit0.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class ReadWindow {
public:
    ReadWindow(const OpenVolume& volume, const FreeClusters& space)
        : volume_(volume), space_(space), clusterBytes_(space.ClusterBytes())
    {
    }

    void Reset(std::uint64_t first)
    {
        bytes_.clear();
        skip_ = 0;
        first_ = first;
    }
    std::uint64_t First() const { return first_; }
    std::uint64_t End() const { return first_ + (bytes_.size() - skip_) / clusterBytes_; }
    bool Covers(std::uint64_t cluster) const { return cluster >= first_ && cluster < End(); }

    // Forgets the clusters before cluster, which must be covered.
    void DropBefore(std::uint64_t cluster);

    // Reads count more clusters after End(). False (nothing added) when the read fails.
    bool Extend(std::uint64_t count);

    // The bytes from the start of cluster (covered) to the end of the window.
    std::span<const std::uint8_t> From(std::uint64_t cluster) const
    {
        const std::size_t offset = skip_ + static_cast<std::size_t>((cluster - first_) * clusterBytes_);
        return std::span(bytes_).subspan(offset);
    }

private:
    const OpenVolume& volume_;
    const FreeClusters& space_;
    std::uint64_t clusterBytes_;
    std::vector<std::uint8_t> bytes_;
    std::size_t skip_ = 0;
    std::uint64_t first_ = 0;
};
