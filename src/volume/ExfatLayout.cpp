/*
 * Checks the exFAT main boot sector into an ExfatLayout, then turns cluster numbers into byte
 * offsets, locates the active FAT and its needed size, and finds and queries the allocation
 * bitmap. The other functions assume a layout that ParseExfatBootSector accepted: its checks keep
 * the heap inside the volume and the FAT large enough, so their shifts and products fit in 64
 * bits. The caller reads the root directory, passes it to FindAllocationBitmap, reads
 * ExfatBitmapBytesToRead bytes, and then asks ExfatClusterFree.
 */
#include "volume/ExfatLayout.h"

#include "volume/LittleEndian.h"

#include <algorithm>
#include <array>
#include <limits>

namespace {

constexpr std::size_t BootBytes = 512;
constexpr std::uint8_t AllocationBitmapEntry = 0x81;
constexpr std::uint16_t ActiveFatFlag = 0x0001;     // VolumeFlags bit 0: the second FAT is in use
constexpr std::uint32_t FirstFatSector = 24;        // after the main and backup boot regions
constexpr std::uint32_t LargestClusterShift = 25;   // 32 MiB
constexpr std::uint32_t LargestClusterCount = 0xFFFFFFF5;

bool LooksLikeExfat(const LittleEndianReader& boot, std::span<const std::uint8_t> sector)
{
    static constexpr std::array<std::uint8_t, 3> jump{0xEB, 0x76, 0x90};
    static constexpr std::array<std::uint8_t, 8> name{'E', 'X', 'F', 'A', 'T', ' ', ' ', ' '};
    // All four marks must match for the sector to count as exFAT; the first mismatch ends the
    // test.
    if (!std::equal(jump.begin(), jump.end(), sector.begin()))          // Offset 0: JumpBoot
        return false;
    if (!std::equal(name.begin(), name.end(), sector.begin() + 3))      // Offset 3: FileSystemName
        return false;
    // Offsets 11-63: where FAT and NTFS keep their BIOS parameter block, zero on exFAT so that
    // no older driver mounts it.
    if (std::any_of(sector.begin() + 11, sector.begin() + 64, [](std::uint8_t b) { return b != 0; }))
        return false;
    return boot.U16(510) == 0xAA55;                                     // Offset 510: BootSignature
}

} // namespace

bool ExfatClusterInHeap(const ExfatLayout& layout, std::uint64_t cluster)
{
    return cluster >= ExfatFirstCluster && cluster < layout.ClusterEnd();
}

ExfatBootParse ParseExfatBootSector(std::span<const std::uint8_t> sector)
{
    auto fault = [](ExfatBootFault why) { return ExfatBootParse{std::nullopt, why}; };
    if (sector.size() < BootBytes)
        return fault(ExfatBootFault::TooShort);
    // Only the first 512 bytes are looked at, so a longer buffer changes nothing.
    sector = sector.first(BootBytes);
    const LittleEndianReader boot(sector);
    if (!LooksLikeExfat(boot, sector))
        return fault(ExfatBootFault::NotExfat);

    ExfatLayout layout;
    layout.PartitionOffset = *boot.U64(64);          // Offset 64
    layout.VolumeLength = *boot.U64(72);             // Offset 72
    layout.FatOffset = *boot.U32(80);                // Offset 80
    layout.FatLength = *boot.U32(84);                // Offset 84
    layout.ClusterHeapOffset = *boot.U32(88);        // Offset 88
    layout.ClusterCount = *boot.U32(92);             // Offset 92
    layout.RootCluster = *boot.U32(96);              // Offset 96: FirstClusterOfRootDirectory
    layout.VolumeFlags = *boot.U16(106);             // Offset 106
    layout.BytesPerSectorShift = *boot.U8(108);      // Offset 108
    layout.SectorsPerClusterShift = *boot.U8(109);   // Offset 109
    layout.NumberOfFats = *boot.U8(110);             // Offset 110

    // Sectors of 512 to 4096 bytes.
    if (layout.BytesPerSectorShift < 9 || layout.BytesPerSectorShift > 12)
        return fault(ExfatBootFault::SectorShift);
    // Bytes per cluster may reach 2^25: with 512-byte sectors (shift 9), SectorsPerClusterShift
    // can be at most 16.
    if (std::uint32_t{layout.BytesPerSectorShift} + layout.SectorsPerClusterShift > LargestClusterShift)
        return fault(ExfatBootFault::ClusterShift);
    if (layout.NumberOfFats != 1 && layout.NumberOfFats != 2)
        return fault(ExfatBootFault::FatCount);
    // Keeps VolumeBytes() from overflowing: with shift 9, VolumeLength may be at most 2^55 - 1.
    if (layout.VolumeLength > (std::numeric_limits<std::uint64_t>::max() >> layout.BytesPerSectorShift))
        return fault(ExfatBootFault::VolumeLength);

    // All in 64 bits: FatLength x 2 and the entry bytes of 2^32 clusters overflow 32.
    const std::uint64_t fatsEnd = std::uint64_t{layout.FatOffset} + std::uint64_t{layout.FatLength} * layout.NumberOfFats;
    // Both FATs must lie between the boot regions and the heap start.
    if (layout.FatOffset < FirstFatSector || layout.FatLength == 0 || fatsEnd > layout.ClusterHeapOffset)
        return fault(ExfatBootFault::FatOutside);
    if (layout.ClusterHeapOffset > layout.VolumeLength)
        return fault(ExfatBootFault::HeapOutside);
    const std::uint64_t heapClusters = (layout.VolumeLength - layout.ClusterHeapOffset) >> layout.SectorsPerClusterShift;
    if (layout.ClusterCount == 0 || layout.ClusterCount > heapClusters || layout.ClusterCount > LargestClusterCount)
        return fault(ExfatBootFault::ClusterCount);
    // Each of the ClusterCount + 2 entries takes 4 bytes: 1000 clusters need 4008 bytes, so with
    // 512-byte sectors FatLength must be at least 8.
    if (ExfatFatBytesNeeded(layout) > (std::uint64_t{layout.FatLength} << layout.BytesPerSectorShift))
        return fault(ExfatBootFault::FatOutside);
    // Checked last, since the heap range depends on ClusterCount.
    if (!ExfatClusterInHeap(layout, layout.RootCluster))
        return fault(ExfatBootFault::RootCluster);
    return ExfatBootParse{layout, ExfatBootFault::None};
}

std::optional<std::uint64_t> ExfatClusterOffset(const ExfatLayout& layout, std::uint64_t cluster)
{
    if (!ExfatClusterInHeap(layout, cluster))
        return std::nullopt;
    // Cannot overflow: the checked layout keeps the whole heap inside VolumeBytes().
    return (std::uint64_t{layout.ClusterHeapOffset} << layout.BytesPerSectorShift)
        + ((cluster - ExfatFirstCluster) << (layout.BytesPerSectorShift + layout.SectorsPerClusterShift));
}

std::uint64_t ExfatActiveFatOffset(const ExfatLayout& layout)
{
    std::uint64_t sector = layout.FatOffset;
    // With one FAT the flag is ignored and the first FAT is used.
    if (layout.NumberOfFats == 2 && (layout.VolumeFlags & ActiveFatFlag) != 0)
        sector += layout.FatLength;
    return sector << layout.BytesPerSectorShift;
}

std::uint64_t ExfatFatBytesNeeded(const ExfatLayout& layout)
{
    return layout.ClusterEnd() * 4;
}

std::optional<ExfatBitmapEntry> FindAllocationBitmap(std::span<const std::uint8_t> rootDirectory, const ExfatLayout& layout)
{
    // BitmapFlags bit 0 names the FAT a bitmap belongs to; the entry wanted is the one matching
    // the FAT chosen by ExfatActiveFatOffset.
    const std::uint8_t wanted = layout.NumberOfFats == 2 && (layout.VolumeFlags & ActiveFatFlag) != 0 ? 1 : 0;
    // A trailing part shorter than one entry is not read.
    for (std::size_t at = 0; at + ExfatEntryBytes <= rootDirectory.size(); at += ExfatEntryBytes) {
        const LittleEndianReader entry(rootDirectory.subspan(at, ExfatEntryBytes));
        const std::uint8_t type = *entry.U8(0);
        if (type == ExfatEndOfDirectory)
            break;
        if (type != AllocationBitmapEntry || (*entry.U8(1) & 1) != wanted)   // Offset 1: BitmapFlags
            continue;
        ExfatBitmapEntry bitmap;
        bitmap.FirstCluster = *entry.U32(20);   // Offset 20
        bitmap.DataLength = *entry.U64(24);     // Offset 24
        // A matching entry whose cluster lies outside the heap ends the search with nothing rather
        // than trying a later entry.
        if (!ExfatClusterInHeap(layout, bitmap.FirstCluster))
            return std::nullopt;
        return bitmap;
    }
    return std::nullopt;
}

std::uint64_t ExfatBitmapBytesToRead(const ExfatLayout& layout, const ExfatBitmapEntry& entry)
{
    // One bit per cluster, rounded up: 1000 clusters need 125 bytes, 1001 need 126.
    return std::min(entry.DataLength, (std::uint64_t{layout.ClusterCount} + 7) / 8);
}

bool ExfatClusterFree(std::span<const std::uint8_t> bitmap, const ExfatLayout& layout, std::uint64_t cluster)
{
    if (!ExfatClusterInHeap(layout, cluster))
        return false;
    const std::uint64_t bit = cluster - ExfatFirstCluster;
    if (bit / 8 >= bitmap.size())
        return false;
    // Cluster 10 is bit 8: byte 1, bit 0; a clear bit means free.
    return (bitmap[bit / 8] & (1u << (bit % 8))) == 0;
}
