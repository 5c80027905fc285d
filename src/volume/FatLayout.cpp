// The FAT layout: where the FATs, the FAT16 root directory and the data region lie, and the
// first FAT copy held in memory for the scan.
#include "volume/Unit0.h"

#include "platform/DriveInfo.h"
#include "volume/BootSector.h"

#include <algorithm>
#include <limits>

namespace {

// 32-bit arithmetic that keeps the low 32 bits, as the layout numbers are defined.
std::int32_t Wrap32(std::uint64_t value)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

// A FAT copy can be no larger than the volume that holds it, nor larger than one read can fetch.
// A boot sector that claims more is damaged or hostile; trusting it would allocate gigabytes.
bool FatFitsVolume(std::uint64_t fatBytes, std::int64_t volumeBytes)
{
    if (fatBytes > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
        return false;
    return volumeBytes < 0 || fatBytes <= static_cast<std::uint64_t>(volumeBytes);
}

// The bytes of a FAT copy that hold an entry of a cluster the volume has: two more than its
// clusters (entries 0 and 1 are reserved), whole sectors. Nothing past them is ever looked at
// but the few entries a scan's last run reaches past the end, which then count as free, as the
// zeros after the last entry of a real FAT do. Held whole, a FAT whose size field claims the
// whole volume would cost as much memory as the volume is large.
std::uint64_t FatBytesNeeded(const VolumeLayout& layout, std::uint64_t fatBytes, std::uint32_t bytesPerSector,
                             std::int64_t volumeBytes)
{
    const std::uint64_t clusterBytes = std::uint64_t{bytesPerSector} * static_cast<std::uint32_t>(std::max(layout.SectorsPerCluster, 1));
    if (volumeBytes < 0)
        return fatBytes;
    const std::uint64_t entryBytes = layout.FatEntryBytes();
    const std::uint64_t needed = (static_cast<std::uint64_t>(volumeBytes) / clusterBytes + 2) * entryBytes;
    return std::min(fatBytes, (needed + bytesPerSector - 1) / bytesPerSector * bytesPerSector);
}

// FAT defines sectors of 512, 1024, 2048 and 4096 bytes only (the kernel mounts no other). A larger
// one from a damaged boot sector would make every run the scan reads up to 255 x 64 KiB x 32.
bool FatSectorSizeValid(std::int32_t bytesPerSector)
{
    return bytesPerSector == 512 || bytesPerSector == 1024 || bytesPerSector == 2048 || bytesPerSector == 4096;
}

} // namespace

bool LoadFatLayout(const VolumeSource& source, VolumeLayout& layout)
{
    if (!FatSectorSizeValid(layout.BytesPerSector))
        return false;
    const auto bytesPerSector = static_cast<std::uint32_t>(layout.BytesPerSector);

    // An unreadable boot sector is not an error here: its fields all read as 0.
    const BootSector boot = ReadBootSector(source).value_or(BootSector{});
    const std::uint32_t reserved = boot.ReservedSectors;
    const std::uint32_t fats = boot.FatCount;
    const std::uint32_t rootEntries = boot.RootEntries;
    const std::uint32_t fatSectors = layout.FileSystemKind == FileSystemKind::Fat16 ? boot.FatSectors16 : boot.FatSectors32;

    layout.FatRegionEnd = Wrap32(std::uint64_t{fatSectors} * fats + reserved);
    layout.RootDirSectors = Wrap32(rootEntries * 32u / bytesPerSector);
    if (layout.RootDirSectors == 0)
        layout.RootDirSectors = layout.SectorsPerCluster;

    const std::uint64_t fatBytes = std::uint64_t{fatSectors} * bytesPerSector;
    layout.FatBytes = Wrap32(fatBytes);
    const std::int64_t volumeBytes = DriveTotalSize(source);
    if (!FatFitsVolume(fatBytes, volumeBytes)) {
        layout.FatImage.clear();
        layout.FatImage.shrink_to_fit();
        return false;
    }
    const std::uint64_t heldBytes = FatBytesNeeded(layout, fatBytes, bytesPerSector, volumeBytes);
    layout.FatImage.assign(static_cast<std::size_t>(heldBytes), 0);
    return ReadVolumeSectors(source, layout, reserved, layout.FatImage.data(), static_cast<std::int32_t>(heldBytes));
}

std::uint64_t VolumeLayout::FatClusterToSector(std::int64_t cluster) const
{
    // Unsigned arithmetic wraps where the signed form would overflow.
    std::uint64_t sector = (static_cast<std::uint64_t>(cluster) - 2u) * static_cast<std::uint32_t>(SectorsPerCluster)
        + static_cast<std::uint32_t>(FatRegionEnd);
    if (FileSystemKind == ::FileSystemKind::Fat16)
        sector += static_cast<std::uint32_t>(RootDirSectors);
    return sector;
}
