#include "discovery/FreeClusters.h"

#include <algorithm>
#include <limits>

FreeClusters::FreeClusters()
{
    const std::int64_t clusterBytes = std::int64_t{Geometry.BytesPerSector} * Geometry.SectorsPerCluster;
    if (clusterBytes <= 0 || Geometry.TotalSectors == 0)
        return;
    clusterBytes_ = static_cast<std::uint64_t>(clusterBytes);
    const auto perCluster = static_cast<std::uint64_t>(Geometry.SectorsPerCluster);

    if (Geometry.FileSystemKind == FileSystemKind::Ntfs) {
        ntfs_ = true;
        bitmapBytes_ = std::min<std::uint64_t>(Geometry.ClusterBitmapLength, Geometry.ClusterBitmap.size());
        first_ = 0;
        end_ = std::min<std::uint64_t>(bitmapBytes_ * 8, Geometry.TotalSectors / perCluster);
        // Cluster numbers reach the sector arithmetic as 32-bit values.
        end_ = std::min<std::uint64_t>(end_, std::numeric_limits<std::uint32_t>::max());
        return;
    }
    if (!IsFat(Geometry.FileSystemKind))
        return;
    fatWidth_ = Geometry.FileSystemKind == FileSystemKind::Fat32 ? 4 : 2;
    fatBytes_ = std::min<std::uint64_t>(Geometry.FatBytes > 0 ? static_cast<std::uint64_t>(Geometry.FatBytes) : 0,
                                        Geometry.FatImage.size());
    first_ = 2;
    const std::uint64_t dataStart = FatClusterToSector(2);
    if (dataStart >= Geometry.TotalSectors)
        return;
    const std::uint64_t dataClusters = (Geometry.TotalSectors - dataStart) / perCluster;
    // A cluster needs an entry in the FAT copy to be known free; signed 32-bit numbers bound the rest.
    end_ = std::min<std::uint64_t>({first_ + dataClusters, fatBytes_ / fatWidth_,
                                    static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())});
    end_ = std::max(end_, first_);
}

bool FreeClusters::Free(std::uint64_t cluster) const
{
    if (cluster < first_ || cluster >= end_)
        return false;
    if (ntfs_)
        return (Geometry.ClusterBitmap[cluster / 8] >> (cluster % 8) & 1u) == 0;
    const std::uint8_t* entry = Geometry.FatImage.data() + cluster * fatWidth_;
    for (unsigned i = 0; i < fatWidth_; ++i)
        if (entry[i] != 0)
            return false;
    return true;
}

std::uint32_t FreeClusters::Sector(std::uint64_t cluster) const
{
    if (ntfs_)
        return static_cast<std::uint32_t>(NtfsClusterToSector(static_cast<std::uint32_t>(cluster)));
    return FatClusterToSector(static_cast<std::int32_t>(cluster));
}
