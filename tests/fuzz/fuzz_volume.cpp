// Fuzzes everything that parses a volume: file-system detection, the FAT layout, the NTFS
// record and run list, and the signature test. The input is the volume itself, written to a
// file because the readers open their volume by path.
#include "discovery/FindSignature.h"
#include "volume/Unit0.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// A volume file of its own for each input, removed after it, so that no exit path (libFuzzer's
// fork mode ends its jobs without running atexit) leaves files behind. Memory-backed when
// possible.
class VolumeFile {
public:
    VolumeFile(const std::uint8_t* data, std::size_t size)
    {
        Path = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        Path += "/quillory-fuzz-volume-XXXXXX";
        const int fd = ::mkstemp(Path.data());
        if (fd < 0)
            std::abort();
        std::size_t done = 0;
        while (done < size) {
            const ssize_t written = ::write(fd, data + done, size - done);
            if (written <= 0)
                break;
            done += static_cast<std::size_t>(written);
        }
        Written = ::close(fd) == 0 && done == size;
    }
    ~VolumeFile() { ::unlink(Path.c_str()); }
    VolumeFile(const VolumeFile&) = delete;
    VolumeFile& operator=(const VolumeFile&) = delete;

    std::string Path;
    bool Written = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const VolumeFile volume(data, size);
    if (!volume.Written)
        return 0;
    Geometry = VolumeGeometry{};
    Geometry.FileSystemKind = DetectFileSystem(volume.Path);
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
