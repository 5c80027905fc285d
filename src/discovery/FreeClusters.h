// The data clusters of a volume as thorough mode walks them: which numbers exist, which the file
// system marks free, and where each lies. FAT, exFAT and NTFS look the same through it.
#pragma once

#include "volume/Unit0.h"

#include <cstdint>

class FreeClusters {
public:
    // Reads the layout (FAT copy, cluster bitmap or allocation bitmap), which must outlive this.
    explicit FreeClusters(const VolumeLayout& layout);

    // Cluster numbers First() up to End() (exclusive) lie on the volume; End() == First() when
    // nothing can be walked.
    std::uint64_t First() const { return first_; }
    std::uint64_t End() const { return end_; }
    std::uint64_t ClusterBytes() const { return clusterBytes_; }

    // True for a cluster the file system marks free. Numbers outside the walked range are not free.
    bool Free(std::uint64_t cluster) const;

    // The sector where cluster begins.
    std::uint64_t Sector(std::uint64_t cluster) const { return layout_.ClusterSector(cluster); }

private:
    const VolumeLayout& layout_;
    bool ntfs_ = false;
    bool exfat_ = false;
    std::uint64_t first_ = 0;
    std::uint64_t end_ = 0;
    std::uint64_t clusterBytes_ = 0;
};
