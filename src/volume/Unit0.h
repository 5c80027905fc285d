// The volume in use: the one record of the raw volume being read, the sector reader, file-system
// detection, and the FAT and NTFS layouts that turn a cluster number into a sector index.
// Every read opens the volume read-only and closes it again; nothing here ever writes to it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What a volume holds, as far as the scans care. The values are the ones the layout arithmetic
// and the probe output have always used.
enum class FileSystemKind : std::uint8_t {
    None = 0,
    Fat16 = 16,
    Fat32 = 32,
    Ntfs = 64,
};

constexpr bool IsFat(FileSystemKind kind)
{
    return kind == FileSystemKind::Fat16 || kind == FileSystemKind::Fat32;
}

constexpr bool IsScannable(FileSystemKind kind)
{
    return IsFat(kind) || kind == FileSystemKind::Ntfs;
}

// Sector indices are unsigned 32-bit: a sector at or past this index cannot be addressed.
inline constexpr std::uint64_t SectorIndexLimit = std::uint64_t{1} << 32;

// One run of the NTFS cluster bitmap file, in clusters.
struct DataRun {
    std::uint32_t StartCluster = 0;
    std::uint32_t Length = 0;
};

struct VolumeGeometry {
    std::string DriveName;            // device path or image file of the volume in use
    std::int32_t BytesPerSector = 512;
    std::int32_t SectorsPerCluster = 0;
    ::FileSystemKind FileSystemKind = ::FileSystemKind::None;
    std::uint32_t TotalSectors = 0;
    std::uint32_t TotalClusters = 0;

    // FAT layout, replaced by every LoadFatLayout.
    std::int32_t FatRegionEnd = 0;
    std::int32_t RootDirSectors = 0;
    std::int32_t FatBytes = 0;
    std::vector<std::uint8_t> FatImage;

    // NTFS layout, replaced by every LoadClusterBitmap that gets as far as reading runs.
    std::vector<std::uint8_t> ClusterBitmap;
    std::uint64_t ClusterBitmapLength = 0;
    std::vector<DataRun> DataRuns;    // the run list of the last successful load
};

// The process-wide record of the volume in use.
inline VolumeGeometry Geometry;

// Zero-fills the first count bytes of buffer, then reads count bytes of the volume at path at
// sector * bytesPerSector. False when the volume cannot be opened or the read delivers nothing;
// the buffer then stays zero. A short read succeeds with the rest left zero. A count of 0
// succeeds whenever the volume opens.
bool ReadSectorsOf(const std::string& path, std::uint32_t sector, std::uint32_t bytesPerSector,
                   void* buffer, std::size_t count);

// ReadSectorsOf the volume in use, with its BytesPerSector.
bool ReadVolumeSectors(std::uint32_t sector, void* buffer, std::int32_t count);

// What a volume's boot sector and libblkid say of it, without making it the volume in use.
struct VolumeClass {
    FileSystemKind Kind = FileSystemKind::None;
    std::int32_t BytesPerSector = 512;   // 512 when unreadable or given as 0
    std::int32_t SectorsPerCluster = 0;  // 8 when given as 0; 0 when unreadable
};
VolumeClass ClassifyVolume(const std::string& path);

// Makes drive the volume in use and classifies it (ClassifyVolume). Sets BytesPerSector and
// SectorsPerCluster; does not store the kind.
FileSystemKind DetectFileSystem(const std::string& drive);

// Reads the boot sector's FAT fields and the first FAT into FatImage, as far as the volume's
// clusters have entries. True when the FAT copy was read; false too for a sector size FAT does
// not have or a FAT larger than the volume.
bool LoadFatLayout();
std::uint32_t FatClusterToSector(std::int32_t cluster);

// Locates $Bitmap through the MFT and reads its runs into ClusterBitmap, which ends where the
// volume's clusters do (one bit each, whole bytes) however long the runs claim to be. False when
// the volume is not laid out as this reader expects or the record is damaged.
bool LoadClusterBitmap();
std::uint64_t NtfsClusterToSector(std::uint32_t cluster);
