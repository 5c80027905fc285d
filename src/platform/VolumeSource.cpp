/*
 * Reads the bytes of a volume from a held descriptor, or through libewf for an E01 image, limited
 * to the window that offset_ and length_ mark inside the device. Open picks between the two;
 * Inside moves descriptor and image into a narrower window; ReadCounted does every read, and Read
 * only reports whether it delivered anything.
 */
#include "platform/VolumeSource.h"

#include "platform/EwfProbeCopy.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

VolumeSource::VolumeSource(std::string path, FileDescriptor descriptor, std::uint64_t offset, std::uint64_t length)
    : path_(std::move(path)), descriptor_(std::move(descriptor)), offset_(offset), length_(length)
{
}

VolumeSource VolumeSource::Inside(std::uint64_t offset, std::uint64_t length) &&
{
    // Both bounds are cut to this volume: with length_ 1000, Inside(200, 5000) keeps 800 bytes,
    // and an offset past the end keeps none.
    const std::uint64_t start = std::min(offset, length_);
    const std::uint64_t kept = std::min(length, length_ - start);
    // A base past 2^64 saturates to WholeLength instead of wrapping, and ReadCounted's offset
    // check then turns every read away.
    const std::uint64_t base = offset_ > WholeLength - start ? WholeLength : offset_ + start;
    VolumeSource inside(std::move(path_), std::move(descriptor_), base, kept);
    // The image moves along, so a partition of an E01 image is still read through libewf.
    inside.image_ = std::move(image_);
    return inside;
}

VolumeSource VolumeSource::Open(std::string path)
{
    FileDescriptor descriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    // A failed open, or anything that is not a regular file starting with the E01 signature, is
    // kept as a plain descriptor, which stays invalid after a failed open.
    if (!descriptor.Valid() || ::fstat(descriptor.Get(), &info) != 0 || !S_ISREG(info.st_mode)
        || !StartsWithEwfSignature(descriptor.Get()))
        return VolumeSource(std::move(path), std::move(descriptor));

    // libewf opens the segments itself, by name.
    descriptor = FileDescriptor();
    VolumeSource source(std::move(path), FileDescriptor());
    EwfOpen opened = OpenEwfImage(source.path_);
    if (!opened.Image) {
        source.imageProblem_ = std::move(opened.Problem);
        return source;
    }
    source.descriptor_ = MakeProbeCopy(*opened.Image);
    if (!source.descriptor_.Valid()) {
        source.imageProblem_ = "its first MiB cannot be read";
        return source;
    }
    source.image_ = std::move(opened.Image);
    return source;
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
    if (count == 0)
        return 0;
    // A read that starts at or past the volume's end delivers nothing and so fails.
    if (byteOffset >= length_) {
        std::memset(bytes, 0, count);
        return 0;
    }
    // The volume ends at length_: what lies after it reads as the zeros past a device's end.
    const std::size_t wanted = count;
    count = static_cast<std::size_t>(std::min<std::uint64_t>(count, length_ - byteOffset));

    // Past the largest file offset nothing can be read; the sum must not wrap either.
    constexpr std::uint64_t LargestOffset = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
    // Each test subtracts only what the tests before it have shown to fit, so none of them can
    // wrap.
    if (offset_ > LargestOffset || byteOffset > LargestOffset - offset_ || count > LargestOffset - offset_ - byteOffset) {
        std::memset(bytes, 0, wanted);
        return 0;
    }
    const std::uint64_t offset = offset_ + byteOffset;
    std::size_t delivered = 0;
    if (image_) {
        delivered = image_->ReadAt(offset, bytes, count);
        if (delivered == 0) {
            std::memset(bytes, 0, wanted);
            return 0;
        }
    } else {
        while (delivered < count) {
            // pread may deliver less than asked; the loop goes on at the advanced offset, and 0
            // marks the end of the device or file.
            const ssize_t got = ::pread(fd, bytes + delivered, count - delivered, static_cast<off_t>(offset + delivered));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                std::memset(bytes, 0, wanted);
                return 0;
            }
            if (got == 0)
                break;
            delivered += static_cast<std::size_t>(got);
        }
    }
    // Zeroing only what the read left untouched gives the same buffer as zeroing first, without
    // writing every byte twice on the scan's hot path.
    std::memset(bytes + delivered, 0, wanted - delivered);
    return delivered;
}
