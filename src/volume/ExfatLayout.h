// The exFAT layout: the boot sector checked once into one value, the arithmetic from cluster
// numbers to bytes, and the allocation bitmap as the free test. Pure: bytes in, values out; the
// caller reads the volume and adds where the volume starts on its device.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

inline constexpr std::uint32_t ExfatFirstCluster = 2;
inline constexpr std::size_t ExfatEntryBytes = 32;         // one directory entry
inline constexpr std::uint8_t ExfatEndOfDirectory = 0x00;  // entry type: nothing follows

struct ExfatLayout {
    std::uint64_t PartitionOffset = 0;      // sectors; what the formatter was told, not trusted
    std::uint64_t VolumeLength = 0;         // sectors
    std::uint32_t FatOffset = 0;            // sectors from the volume start
    std::uint32_t FatLength = 0;            // sectors per FAT
    std::uint32_t ClusterHeapOffset = 0;    // sectors from the volume start
    std::uint32_t ClusterCount = 0;
    std::uint32_t RootCluster = 0;
    std::uint16_t VolumeFlags = 0;
    std::uint8_t BytesPerSectorShift = 0;
    std::uint8_t SectorsPerClusterShift = 0;
    std::uint8_t NumberOfFats = 0;

    std::uint32_t BytesPerSector() const { return std::uint32_t{1} << BytesPerSectorShift; }
    std::uint32_t BytesPerCluster() const { return std::uint32_t{1} << (BytesPerSectorShift + SectorsPerClusterShift); }
    std::uint64_t VolumeBytes() const { return VolumeLength << BytesPerSectorShift; }
    // Cluster numbers run from 2 to this, exclusive.
    std::uint64_t ClusterEnd() const { return std::uint64_t{ClusterCount} + ExfatFirstCluster; }
};

// Why a boot sector is not taken as exFAT, one cause each.
enum class ExfatBootFault {
    None,
    TooShort,          // fewer than 512 bytes
    NotExfat,          // jump, name, the zeroed BIOS block or the 0xAA55 signature missing
    SectorShift,       // BytesPerSectorShift outside 9..12
    ClusterShift,      // clusters larger than 32 MiB
    FatCount,          // NumberOfFats neither 1 nor 2
    VolumeLength,      // too large to count in bytes
    FatOutside,        // a FAT before sector 24, empty, past the heap start, or too small for the clusters
    HeapOutside,       // the cluster heap starts past the volume end
    ClusterCount,      // no clusters, or more than the heap or a FAT entry can hold
    RootCluster,       // the root directory's cluster is not a cluster of the heap
};

struct ExfatBootParse {
    std::optional<ExfatLayout> Layout;   // set exactly when Fault is None
    ExfatBootFault Fault = ExfatBootFault::None;
};

// The layout of the main boot sector (the first 512 bytes of sector); a sector that fails any
// check gives no layout and the first fault found.
ExfatBootParse ParseExfatBootSector(std::span<const std::uint8_t> sector);

// Whether cluster is a cluster of the heap: 2 to ClusterCount + 1.
bool ExfatClusterInHeap(const ExfatLayout& layout, std::uint64_t cluster);

// Byte offset of cluster from the volume start; nothing for a number that is no heap cluster.
std::optional<std::uint64_t> ExfatClusterOffset(const ExfatLayout& layout, std::uint64_t cluster);

// Where the FAT in use starts (the second one when two are kept and VolumeFlags says so), and the
// bytes of it that hold an entry of a heap cluster: all a reader needs of it.
std::uint64_t ExfatActiveFatOffset(const ExfatLayout& layout);
std::uint64_t ExfatFatBytesNeeded(const ExfatLayout& layout);

// The Allocation Bitmap entry of the root directory: the first one, or the second with two FATs
// when the second FAT is active.
struct ExfatBitmapEntry {
    std::uint32_t FirstCluster = 0;
    std::uint64_t DataLength = 0;   // bytes, as recorded
};

// The bitmap entry among the root directory's entries, up to the end-of-directory mark; nothing
// when there is none or its cluster lies outside the heap.
std::optional<ExfatBitmapEntry> FindAllocationBitmap(std::span<const std::uint8_t> rootDirectory, const ExfatLayout& layout);

// How many bytes of the bitmap to read: its recorded length, but no more than one bit a cluster.
std::uint64_t ExfatBitmapBytesToRead(const ExfatLayout& layout, const ExfatBitmapEntry& entry);

// Whether cluster is free in bitmap (bit n for cluster n + 2). A number outside the heap, or past
// the end of a bitmap shorter than the volume's clusters, is never free: what the bitmap does not
// say is treated as in use, so that no live data is ever offered as deleted.
bool ExfatClusterFree(std::span<const std::uint8_t> bitmap, const ExfatLayout& layout, std::uint64_t cluster);
