// The volume in use: the one record of the raw volume being read, the sector reader, file-system
// detection, and the FAT and NTFS layouts that turn a cluster number into a sector index.
// Every read opens the volume read-only and closes it again; nothing here ever writes to it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One run of the NTFS cluster bitmap file, in clusters.
struct DataRun {
    std::uint32_t StartCluster = 0;
    std::uint32_t Length = 0;
};

struct VolumeGeometry {
    std::string DriveName;            // device path or image file of the volume in use
    std::int32_t BytesPerSector = 512;
    std::int32_t SectorsPerCluster = 0;
    std::uint8_t FileSystemKind = 0;  // 16 FAT16, 32 FAT32, 64 NTFS, 0 none of them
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

// Zero-fills the first count bytes of buffer, then reads count bytes of the volume in use at
// sector * BytesPerSector. False when the volume cannot be opened or the read fails; the buffer
// then stays zero. A short read succeeds with the rest left zero. A count of 0 succeeds
// whenever the volume opens.
bool ReadVolumeSectors(std::uint32_t sector, void* buffer, std::int32_t count);

// Makes drive the volume in use, reads its boot sector and classifies it: 16, 32, 64 or 0.
// Sets BytesPerSector and SectorsPerCluster; does not store the kind.
std::uint8_t DetectFileSystem(const std::string& drive);

// Reads the boot sector's FAT fields and the whole first FAT into FatImage. True when the FAT
// copy was read.
bool LoadFatLayout();
std::uint32_t FatClusterToSector(std::int32_t cluster);

// Locates $Bitmap through the MFT and reads its runs into ClusterBitmap. False when the volume
// is not laid out as this reader expects or the record is damaged.
bool LoadClusterBitmap();
std::uint64_t NtfsClusterToSector(std::uint32_t cluster);
