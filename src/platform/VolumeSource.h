// The bytes of one open volume: a read-only descriptor of its device or disk-image file, held for
// the length of one operation (a scan with its preparation, a restore, a preview, the
// classification of one device), and where the volume begins and ends inside it (a partition of
// a disk or disk image). An E01 image file is read through libewf instead, its media standing for
// the file's bytes. Nothing here ever writes.
#pragma once

#include "platform/EwfImage.h"
#include "platform/FileDescriptor.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

class VolumeSource {
public:
    // A source that holds nothing: every read fails.
    VolumeSource() = default;

    // The length of a source that ends where its device or file does.
    static constexpr std::uint64_t WholeLength = std::numeric_limits<std::uint64_t>::max();

    // Adopts a read-only descriptor of path that was opened elsewhere (udisks2 hands one out for
    // a device this user may not open). offset: the volume's first byte inside the device;
    // length: its bytes from there, no read reaching past them.
    VolumeSource(std::string path, FileDescriptor descriptor, std::uint64_t offset = 0,
                 std::uint64_t length = WholeLength);

    // Opens path O_RDONLY | O_CLOEXEC. When it cannot be opened the source holds nothing and every
    // read fails, as a read of a volume that cannot be opened does. A regular file that begins as
    // an E01 segment does is opened with its segment set through libewf; when the set cannot be
    // opened (a segment missing or damaged) the source holds nothing and ImageProblem says why.
    static VolumeSource Open(std::string path);

    VolumeSource(VolumeSource&&) noexcept = default;
    VolumeSource& operator=(VolumeSource&&) noexcept = default;
    VolumeSource(const VolumeSource&) = delete;
    VolumeSource& operator=(const VolumeSource&) = delete;

    // The device path or image file, as named: for messages and the same-volume check.
    const std::string& Path() const { return path_; }
    bool Holds() const { return descriptor_.Valid(); }
    // The held descriptor, -1 when none: for a probe or a size query of the same device. For an
    // E01 image, an in-memory file of the media's size holding what probes read (MakeProbeCopy).
    int Descriptor() const { return descriptor_.Get(); }
    // The E01 image read instead of the file, or nothing for a device or raw image file.
    const EwfImage* Image() const { return image_.get(); }
    // Why path, an E01 image, could not be opened; "" when it was, or is no E01 image.
    const std::string& ImageProblem() const { return imageProblem_; }
    std::uint64_t Offset() const { return offset_; }
    // The volume's bytes, WholeLength when it ends with its device or file.
    std::uint64_t Length() const { return length_; }
    bool Bounded() const { return length_ != WholeLength; }

    // The same descriptor, narrowed to length bytes from offset of this volume (a partition);
    // the range is cut where this one ends.
    VolumeSource Inside(std::uint64_t offset, std::uint64_t length) &&;

    // Zero-fills what the read leaves of the first count bytes of buffer and reads count bytes of
    // the volume from byteOffset on (pread, or libewf for an E01 image, repeated until the count is delivered, the end or an
    // error; EINTR is retried). False when nothing is held or the read delivers nothing for a
    // non-zero count or fails: the buffer is then all zero. A short read succeeds with the rest
    // zero; a read never goes past Length(), whose end counts as the end of the volume. A count of 0 succeeds whenever a descriptor is held. Reads have no position, so any
    // number of threads may read one source at once.
    bool Read(std::uint64_t byteOffset, void* buffer, std::size_t count) const;

    // As Read, telling how many bytes the volume delivered (the rest of count is zero): 0 exactly
    // when Read is false for a non-zero count.
    std::size_t ReadCounted(std::uint64_t byteOffset, void* buffer, std::size_t count) const;

private:
    std::string path_;
    FileDescriptor descriptor_;
    std::uint64_t offset_ = 0;
    std::uint64_t length_ = WholeLength;
    std::shared_ptr<const EwfImage> image_;
    std::string imageProblem_;
};
