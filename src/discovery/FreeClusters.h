// The data clusters of the volume in use as thorough mode walks them: which numbers exist, which
// the file system marks free, and where each lies. FAT and NTFS look the same through it.
#pragma once

#include "volume/Unit0.h"

#include <cstdint>

class FreeClusters {
public:
    // Reads the layout of the volume in use (FAT copy or cluster bitmap), which must stay loaded
    // while this lives.
    FreeClusters();

    // Cluster numbers First() up to End() (exclusive) lie on the volume; End() == First() when
    // nothing can be walked.
    std::uint64_t First() const { return first_; }
    std::uint64_t End() const { return end_; }
    std::uint64_t ClusterBytes() const { return clusterBytes_; }

    // True for a cluster the file system marks free. Numbers outside the walked range are not free.
    bool Free(std::uint64_t cluster) const;

    // The sector where cluster begins.
    std::uint32_t Sector(std::uint64_t cluster) const;

private:
    bool ntfs_ = false;
    unsigned fatWidth_ = 2;
    std::uint64_t fatBytes_ = 0;
    std::uint64_t bitmapBytes_ = 0;
    std::uint64_t first_ = 0;
    std::uint64_t end_ = 0;
    std::uint64_t clusterBytes_ = 0;
};
