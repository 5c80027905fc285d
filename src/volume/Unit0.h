// The open volume: the byte source of a raw volume (platform/VolumeSource.h) with its file-system
// layout, the sector reader, file-system detection, and the FAT, NTFS and exFAT layouts that turn a
// cluster number into a sector index. An operation holds its volume as a value and hands it to the
// scans, the restore and the preview; there is no process-wide volume beside it. Nothing here ever
// writes to a volume.
#pragma once

#include "platform/VolumeSource.h"
#include "volume/ExfatLayout.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What a volume holds, as far as the scans care. The values are the ones the layout arithmetic
// and the probe output have always used.
enum class FileSystemKind : std::uint8_t {
    None = 0,
    Fat16 = 16,
    Fat32 = 32,
    Ntfs = 64,
    Exfat = 128,   // beyond the three the description knows
};

constexpr bool IsFat(FileSystemKind kind)
{
    return kind == FileSystemKind::Fat16 || kind == FileSystemKind::Fat32;
}

constexpr bool IsScannable(FileSystemKind kind)
{
    return IsFat(kind) || kind == FileSystemKind::Ntfs || kind == FileSystemKind::Exfat;
}

// Sector indices are unsigned 64-bit. No real device has 2^48 sectors (128 PiB at 512 bytes); a
// field from disk that points at or past this index is damaged, and bounding it keeps every byte
// offset well inside the 63 bits a read takes.
inline constexpr std::uint64_t SectorIndexLimit = std::uint64_t{1} << 48;

// One run of the NTFS cluster bitmap file, in clusters.
struct DataRun {
    std::uint64_t StartCluster = 0;
    std::uint32_t Length = 0;
};

// The file-system layout of one volume, as Find preparation measures and loads it: the fields
// the description gives the volume record, and the arithmetic every reader of them shares.
struct VolumeLayout {
    std::int32_t BytesPerSector = 512;
    std::int32_t SectorsPerCluster = 0;
    ::FileSystemKind FileSystemKind = ::FileSystemKind::None;
    std::uint64_t TotalSectors = 0;
    std::uint64_t TotalClusters = 0;

    // FAT layout (LoadFatLayout).
    std::int32_t FatRegionEnd = 0;
    std::int32_t RootDirSectors = 0;
    std::int32_t FatBytes = 0;
    std::vector<std::uint8_t> FatImage;

    // NTFS layout (LoadClusterBitmap).
    std::vector<std::uint8_t> ClusterBitmap;
    std::uint64_t ClusterBitmapLength = 0;
    std::vector<DataRun> DataRuns;    // the run list the bitmap was read from

    // exFAT layout (LoadExfatLayout): the checked boot sector and the allocation bitmap, one bit
    // a heap cluster; what the bitmap does not cover counts as in use.
    ExfatLayout Exfat;
    std::vector<std::uint8_t> AllocationBitmap;

    // Bytes of one cluster; 0 when either size is not positive.
    std::uint64_t ClusterBytes() const;

    // The first sector of a FAT cluster (2 = first data cluster), in 64-bit arithmetic that
    // wraps below cluster 2 as unsigned numbers do: such a sector lies past any volume.
    std::uint64_t FatClusterToSector(std::int64_t cluster) const;
    // An NTFS cluster times SectorsPerCluster.
    std::uint64_t NtfsClusterToSector(std::uint64_t cluster) const;
    // An exFAT heap cluster (2 = the first) in sectors: ClusterHeapOffset + (cluster - 2) x
    // SectorsPerCluster, in 64 bits.
    std::uint64_t ExfatClusterToSector(std::uint64_t cluster) const;
    // The sector a read of cluster starts at, by the file system's own rule: NtfsClusterToSector
    // on NTFS, ExfatClusterToSector on exFAT, FatClusterToSector otherwise.
    std::uint64_t ClusterSector(std::uint64_t cluster) const;

    // Bytes of one FAT entry: 4 on FAT32, 2 otherwise.
    unsigned FatEntryBytes() const { return FileSystemKind == ::FileSystemKind::Fat32 ? 4u : 2u; }
    // The clusters the held FAT copy has an entry for: the FAT's bytes as far as both FatBytes
    // and FatImage reach, in whole entries.
    std::uint64_t FatEntriesHeld() const;
    // The FAT's entry of cluster (FAT32: its low 28 bits); 0 for a cluster past FatImage.
    std::uint32_t FatEntry(std::uint64_t cluster) const;
    // True when every byte of cluster's FAT entry is 0, and for a cluster the held FAT copy has
    // no entry for, as the zeros after the last entry of a real FAT would say.
    bool FatEntryFree(std::uint64_t cluster) const;
    // The bytes of ClusterBitmap that the bitmap file filled: ClusterBitmapLength as far as the
    // array reaches.
    std::uint64_t BitmapBytesHeld() const;
    // True when byte position of the cluster bitmap marks all eight of its clusters free; bytes
    // past the bitmap count as in use.
    bool BitmapByteFree(std::uint64_t position) const;
    // True when the cluster bitmap marks cluster free; clusters past the bitmap are in use.
    bool BitmapClusterFree(std::uint64_t cluster) const;
    // True when the exFAT allocation bitmap marks heap cluster free; a number outside the heap or
    // past the bitmap is in use.
    bool ExfatClusterIsFree(std::uint64_t cluster) const;
};

// The free tests run once per cluster of a scan: inline, without a division.
inline std::uint64_t VolumeLayout::FatEntriesHeld() const
{
    const std::uint64_t bytes = std::min<std::uint64_t>(FatBytes > 0 ? static_cast<std::uint64_t>(FatBytes) : 0,
                                                        FatImage.size());
    return bytes / FatEntryBytes();
}

inline bool VolumeLayout::FatEntryFree(std::uint64_t cluster) const
{
    const unsigned width = FatEntryBytes();
    const std::uint64_t held = std::min<std::uint64_t>(FatBytes > 0 ? static_cast<std::uint64_t>(FatBytes) : 0,
                                                       FatImage.size());
    const std::uint64_t start = cluster * width;
    if (start + width > held)
        return true;
    const std::uint8_t* entry = FatImage.data() + start;
    for (unsigned i = 0; i < width; ++i)
        if (entry[i] != 0)
            return false;
    return true;
}

inline std::uint64_t VolumeLayout::BitmapBytesHeld() const
{
    return std::min<std::uint64_t>(ClusterBitmapLength, ClusterBitmap.size());
}

inline bool VolumeLayout::BitmapByteFree(std::uint64_t position) const
{
    return position < BitmapBytesHeld() && ClusterBitmap[position] == 0;
}

inline bool VolumeLayout::BitmapClusterFree(std::uint64_t cluster) const
{
    return cluster / 8 < BitmapBytesHeld() && (ClusterBitmap[cluster / 8] >> (cluster % 8) & 1u) == 0;
}

inline bool VolumeLayout::ExfatClusterIsFree(std::uint64_t cluster) const
{
    return ExfatClusterFree(AllocationBitmap, Exfat, cluster);
}

// Reads count bytes of the source at sector * layout.BytesPerSector, as the description's
// ReadVolumeSectors does: the buffer zero-filled first, false when the read delivers nothing or
// the byte offset does not fit 63 bits (or count is negative, which reads nothing and leaves the
// buffer alone).
bool ReadVolumeSectors(const VolumeSource& source, const VolumeLayout& layout, std::uint64_t sector, void* buffer,
                       std::int32_t count);

// An open volume: its byte source, held for one operation, and its layout. The layout is shared
// read-only, so that a window can pair the layout of its last Find with a fresh descriptor for a
// Restore or a Preview. Movable, not copyable; any number of threads may read it at once.
class OpenVolume {
public:
    // A null layout stands for an empty one (no cluster size: every find is skipped).
    OpenVolume(VolumeSource source, std::shared_ptr<const VolumeLayout> layout);

    const VolumeSource& Source() const { return source_; }
    const VolumeLayout& Layout() const { return *layout_; }
    const std::shared_ptr<const VolumeLayout>& SharedLayout() const { return layout_; }
    // The device path or image file the volume is read from.
    const std::string& DriveName() const { return source_.Path(); }

    // ReadVolumeSectors of this volume with its layout.
    bool ReadVolumeSectors(std::uint64_t sector, void* buffer, std::int32_t count) const;

private:
    VolumeSource source_;
    std::shared_ptr<const VolumeLayout> layout_;
};

// What a volume's boot sector and libblkid say of it.
struct VolumeClass {
    FileSystemKind Kind = FileSystemKind::None;
    std::int32_t BytesPerSector = 512;   // 512 when unreadable or given as 0
    std::int32_t SectorsPerCluster = 0;  // 8 when given as 0; 0 when unreadable
};
VolumeClass ClassifyVolume(const VolumeSource& source);

// Classifies the source (ClassifyVolume) into layout: sets BytesPerSector and, when the boot
// sector was read, SectorsPerCluster; does not store the kind.
FileSystemKind DetectFileSystem(const VolumeSource& source, VolumeLayout& layout);

// Reads the boot sector's FAT fields into layout and the first FAT into FatImage, as far as the
// volume's clusters have entries. Needs BytesPerSector, SectorsPerCluster and FileSystemKind.
// True when the FAT copy was read; false too for a sector size FAT does not have or a FAT larger
// than the volume.
bool LoadFatLayout(const VolumeSource& source, VolumeLayout& layout);

// Locates $Bitmap through the MFT and reads its runs into layout's ClusterBitmap, which ends
// where the volume's clusters do (one bit each, whole bytes) however long the runs claim to be.
// Needs BytesPerSector and SectorsPerCluster. False when the volume is not laid out as this
// reader expects or the record is damaged.
bool LoadClusterBitmap(const VolumeSource& source, VolumeLayout& layout);

// Why an exFAT layout could not be loaded.
enum class ExfatLoadFault {
    None,
    BootSector,      // unreadable, or a field out of range (ExfatBootFault says which)
    NoBitmap,        // the root directory holds no allocation bitmap entry inside the heap
    BitmapUnread,    // the bitmap's clusters could not be read
};
struct ExfatLoad {
    ExfatLoadFault Fault = ExfatLoadFault::None;
    ExfatBootFault Boot = ExfatBootFault::None;
};

// Checks the exFAT boot sector into layout.Exfat, sets BytesPerSector and SectorsPerCluster
// from its shifts, finds the allocation bitmap in the root directory and reads it into
// AllocationBitmap: at most one bit a cluster, none past TotalSectors when that is known, less
// when the bitmap entry or its chain says less, the missing clusters then counting as in use.
// Never reads outside the volume's clusters; a looping chain ends where it comes back.
ExfatLoad LoadExfatLayout(const VolumeSource& source, VolumeLayout& layout);
