// Reading the raw volume of a drive, read-only: through the descriptor of the operation's
// VolumeSession when one is held, otherwise opening and closing the device for each call.
#include "volume/Unit0.h"

#include "platform/FileDescriptor.h"
#include "platform/VolumeSession.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

bool ReadSectorsOf(const std::string& path, std::uint32_t sector, std::uint32_t bytesPerSector,
                   void* buffer, std::size_t count)
{
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    const int shared = SessionDescriptorFor(path);
    const FileDescriptor own(shared < 0 ? ::open(path.c_str(), O_RDONLY | O_CLOEXEC) : -1);
    const int fd = shared >= 0 ? shared : own.Get();
    if (fd < 0) {
        if (count > 0)
            std::memset(bytes, 0, count);
        return false;
    }
    if (count == 0)
        return true;

    // The sector index is unsigned 32-bit; the offset it gives needs up to 48 bits.
    const std::uint64_t offset = std::uint64_t{sector} * bytesPerSector;
    std::size_t delivered = 0;
    while (delivered < count) {
        const ssize_t got = ::pread(fd, bytes + delivered, count - delivered,
                                    static_cast<off_t>(offset + delivered));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            std::memset(bytes, 0, count);
            return false;
        }
        if (got == 0)
            break;
        delivered += static_cast<std::size_t>(got);
    }
    // Zeroing only what the read left untouched gives the same buffer as zeroing first, without
    // writing every byte twice on the scan's hot path.
    std::memset(bytes + delivered, 0, count - delivered);
    return delivered > 0;
}

bool ReadVolumeSectors(std::uint32_t sector, void* buffer, std::int32_t count)
{
    if (count < 0)
        return false;
    return ReadSectorsOf(Geometry.DriveName, sector, static_cast<std::uint32_t>(Geometry.BytesPerSector),
                         buffer, static_cast<std::size_t>(count));
}
