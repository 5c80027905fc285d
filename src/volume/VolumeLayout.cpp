// The arithmetic of a volume's layout that the scans, the thorough walk, the deleted-file lists,
// restore and preview share: cluster size, where a cluster lies, and which clusters are free.
#include "volume/Unit0.h"

#include <algorithm>

std::uint64_t VolumeLayout::ClusterBytes() const
{
    if (BytesPerSector <= 0 || SectorsPerCluster <= 0)
        return 0;
    return static_cast<std::uint64_t>(BytesPerSector) * static_cast<std::uint64_t>(SectorsPerCluster);
}

std::uint64_t VolumeLayout::ClusterSector(std::uint64_t cluster) const
{
    if (FileSystemKind == ::FileSystemKind::Ntfs)
        return NtfsClusterToSector(cluster);
    if (FileSystemKind == ::FileSystemKind::Exfat)
        return ExfatClusterToSector(cluster);
    return FatClusterToSector(static_cast<std::int64_t>(cluster));
}

std::uint32_t VolumeLayout::FatEntry(std::uint64_t cluster) const
{
    const unsigned width = FatEntryBytes();
    if (cluster >= FatImage.size() / width)
        return 0;
    const std::uint8_t* entry = FatImage.data() + cluster * width;
    if (width == 4)
        return (entry[0] | entry[1] << 8 | entry[2] << 16 | std::uint32_t{entry[3]} << 24) & 0x0FFFFFFF;
    return entry[0] | entry[1] << 8;
}
