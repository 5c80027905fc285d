#include "platform/VolumeSource.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

VolumeSource::VolumeSource(std::string path, FileDescriptor descriptor, std::uint64_t offset)
    : path_(std::move(path)), descriptor_(std::move(descriptor)), offset_(offset)
{
}

VolumeSource VolumeSource::Open(std::string path)
{
    FileDescriptor descriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    return VolumeSource(std::move(path), std::move(descriptor));
}

bool VolumeSource::Read(std::uint64_t byteOffset, void* buffer, std::size_t count) const
{
    if (count == 0)
        return descriptor_.Valid();
    return ReadCounted(byteOffset, buffer, count) > 0;
}

std::size_t VolumeSource::ReadCounted(std::uint64_t byteOffset, void* buffer, std::size_t count) const
{
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    const int fd = descriptor_.Get();
    if (fd < 0) {
        if (count > 0)
            std::memset(bytes, 0, count);
        return 0;
    }

    const std::uint64_t offset = offset_ + byteOffset;
    std::size_t delivered = 0;
    while (delivered < count) {
        const ssize_t got = ::pread(fd, bytes + delivered, count - delivered, static_cast<off_t>(offset + delivered));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            std::memset(bytes, 0, count);
            return 0;
        }
        if (got == 0)
            break;
        delivered += static_cast<std::size_t>(got);
    }
    // Zeroing only what the read left untouched gives the same buffer as zeroing first, without
    // writing every byte twice on the scan's hot path.
    std::memset(bytes + delivered, 0, count - delivered);
    return delivered;
}
