// Fuzzes everything that parses a volume: file-system detection, the FAT layout, the NTFS
// record and run list, and the signature test. The input is the volume itself, written to a
// file that a volume source opens, as the Find command opens a disk-image file.
#include "discovery/FindSignature.h"
#include "volume/Unit0.h"
#include "VolumeFile.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const VolumeFile volume(data, size);
    if (!volume.Written)
        return 0;
    const VolumeSource source = VolumeSource::Open(volume.Path);
    VolumeLayout layout;
    layout.FileSystemKind = DetectFileSystem(source, layout);
    // Both layouts, whatever the kind: each must cope with any boot sector.
    LoadFatLayout(source, layout);
    for (const std::int32_t cluster : {0, 2, 0x7FFFFFFF, -1})
        (void)layout.FatClusterToSector(cluster);
    LoadClusterBitmap(source, layout);

    const std::size_t clusterSize = static_cast<std::size_t>(layout.BytesPerSector) * static_cast<std::size_t>(layout.SectorsPerCluster);
    if (clusterSize > 0 && size >= clusterSize)
        (void)FindSignature(data, size / clusterSize * clusterSize, clusterSize);
    return 0;
}
