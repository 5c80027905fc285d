/*
 * Sets the range of cluster numbers that can be walked for each file system and answers Free with
 * the layout's test for that system. A layout without a cluster size or sectors leaves every bound
 * at 0, so nothing is walked and ClusterBytes() is 0.
 */
#include "discovery/FreeClusters.h"

#include <algorithm>

FreeClusters::FreeClusters(const VolumeLayout& layout) : layout_(layout)
{
    const std::uint64_t clusterBytes = layout.ClusterBytes();
    if (clusterBytes == 0 || layout.TotalSectors == 0)
        return;
    clusterBytes_ = clusterBytes;
    const auto perCluster = static_cast<std::uint64_t>(layout.SectorsPerCluster);

    if (layout.FileSystemKind == FileSystemKind::Ntfs) {
        ntfs_ = true;
        first_ = 0;
        // NTFS numbers clusters from 0. For example, 1000 bitmap bytes cover 8000 clusters, so a
        // volume of 10000 clusters is walked only up to 8000.
        end_ = std::min<std::uint64_t>(layout.BitmapBytesHeld() * 8, layout.TotalSectors / perCluster);
        return;
    }
    if (layout.FileSystemKind == FileSystemKind::Exfat) {
        exfat_ = true;
        first_ = ExfatFirstCluster;
        const std::uint64_t heapStart = layout.Exfat.ClusterHeapOffset;
        if (heapStart >= layout.TotalSectors)
            return;
        // The heap as far as the bitmap and the volume's size both reach.
        end_ = std::min<std::uint64_t>({layout.Exfat.ClusterEnd(), first_ + layout.AllocationBitmap.size() * 8,
                                        first_ + (layout.TotalSectors - heapStart) / perCluster});
        end_ = std::max(end_, first_);
        return;
    }
    if (!IsFat(layout.FileSystemKind))
        return;
    first_ = 2;
    const std::uint64_t dataStart = layout.FatClusterToSector(2);
    if (dataStart >= layout.TotalSectors)
        return;
    const std::uint64_t dataClusters = (layout.TotalSectors - dataStart) / perCluster;
    // A cluster needs an entry in the FAT copy to be known free.
    end_ = std::min<std::uint64_t>(first_ + dataClusters, layout.FatEntriesHeld());
    end_ = std::max(end_, first_);
}

bool FreeClusters::Free(std::uint64_t cluster) const
{
    if (cluster < first_ || cluster >= end_)
        return false;
    if (exfat_)
        return layout_.ExfatClusterIsFree(cluster);
    return ntfs_ ? layout_.BitmapClusterFree(cluster) : layout_.FatEntryFree(cluster);
}
