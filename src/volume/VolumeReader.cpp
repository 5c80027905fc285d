// Reading the raw volume of the drive in use. Every call opens and closes the device, read-only.
#include "volume/Unit0.h"

#include "platform/FileDescriptor.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

bool ReadVolumeSectors(std::uint32_t sector, void* buffer, std::int32_t count)
{
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    if (count < 0)
        return false;
    const auto wanted = static_cast<std::size_t>(count);

    const FileDescriptor fd(::open(Geometry.DriveName.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.Valid()) {
        if (wanted > 0)
            std::memset(bytes, 0, wanted);
        return false;
    }
    if (wanted == 0)
        return true;

    // The sector index is unsigned 32-bit; the offset it gives needs up to 48 bits.
    const std::uint64_t offset = std::uint64_t{sector} * static_cast<std::uint32_t>(Geometry.BytesPerSector);
    std::size_t delivered = 0;
    while (delivered < wanted) {
        const ssize_t got = ::pread(fd.Get(), bytes + delivered, wanted - delivered,
                                    static_cast<off_t>(offset + delivered));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            std::memset(bytes, 0, wanted);
            return false;
        }
        if (got == 0)
            break;
        delivered += static_cast<std::size_t>(got);
    }
    // Zeroing only what the read left untouched gives the same buffer as zeroing first, without
    // writing every byte twice on the scan's hot path.
    std::memset(bytes + delivered, 0, wanted - delivered);
    return delivered > 0;
}
