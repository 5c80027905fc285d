// Fuzzes everything that parses a volume: file-system detection, the FAT layout, the NTFS
// record and run list, and the signature test. The input is the volume itself, written to a
// file because the readers open their volume by path.
#include "discovery/FindSignature.h"
#include "volume/Unit0.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

const std::string& VolumePath()
{
    static const std::string path = [] {
        // Memory-backed when possible: the file is rewritten for every input.
        std::string name = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        name += "/quillory-fuzz-volume-XXXXXX";
        const int fd = ::mkstemp(name.data());
        if (fd < 0)
            std::abort();
        ::close(fd);
        std::atexit([] { ::unlink(VolumePath().c_str()); });
        return name;
    }();
    return path;
}

bool WriteVolume(const std::uint8_t* data, std::size_t size)
{
    FILE* file = std::fopen(VolumePath().c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (!WriteVolume(data, size))
        return 0;
    Geometry = VolumeGeometry{};
    Geometry.FileSystemKind = DetectFileSystem(VolumePath());
    // Both layouts, whatever the kind: each must cope with any boot sector.
    LoadFatLayout();
    for (const std::int32_t cluster : {0, 2, 0x7FFFFFFF, -1})
        (void)FatClusterToSector(cluster);
    LoadClusterBitmap();

    const std::size_t clusterSize = static_cast<std::size_t>(Geometry.BytesPerSector) * static_cast<std::size_t>(Geometry.SectorsPerCluster);
    if (clusterSize > 0 && size >= clusterSize)
        (void)FindSignature(data, size / clusterSize * clusterSize);
    return 0;
}
