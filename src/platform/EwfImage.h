// An Expert Witness (E01) image: a set of segment files (NAME.E01, NAME.E02, ...) holding the
// bytes of a disk or volume, read through libewf, read-only. The raw bytes it stands for are its
// media; a source that is an E01 image reads them instead of the file's own bytes.
#pragma once

#include <libewf/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

struct EwfOpen;

class EwfImage {
public:
    EwfImage(const EwfImage&) = delete;
    EwfImage& operator=(const EwfImage&) = delete;
    ~EwfImage();

    // The bytes of the media the image holds.
    std::uint64_t MediaSize() const { return mediaSize_; }
    // The segment files found for it, the first included.
    int Segments() const { return segments_; }

    // Reads up to count bytes of the media from offset into buffer: the count delivered, fewer at
    // the end of the media, 0 past it or when libewf fails (a segment gone since it was opened).
    // A read that touches a chunk failing its checksum fails too, as a read over a bad sector of
    // a device does: libewf would hand out the damaged bytes as good. Any number of threads may
    // read one image: libewf's reads are taken one at a time, since a handle keeps a position and
    // a chunk cache.
    std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const;

private:
    friend EwfOpen OpenEwfImage(const std::string& firstSegment);
    EwfImage(libewf_handle_t* handle, std::uint64_t mediaSize, std::uint32_t bytesPerSector, int segments);
    // Whether libewf has found a chunk of [offset, offset + count) damaged (reading_ held).
    bool TouchesChecksumError(std::uint64_t offset, std::size_t count) const;

    libewf_handle_t* handle_;
    std::uint64_t mediaSize_;
    std::uint32_t bytesPerSector_;
    int segments_;
    mutable std::mutex reading_;
};

// The first bytes of every segment file: "EVF", then 09 0D 0A FF 00.
inline constexpr std::size_t EwfSignatureSize = 8;

// True when the open file of descriptor begins with the segment signature (read with pread, so
// the descriptor's position is not moved).
bool StartsWithEwfSignature(int descriptor);

struct EwfOpen {
    std::shared_ptr<const EwfImage> Image;   // nothing when the set cannot be opened
    std::string Problem;                      // why not: libewf's reason, for a message
};

// Finds the segment files that belong with firstSegment (libewf's naming rules: .E01 to .E99,
// then .EAA ...) and opens the set read-only. A missing, truncated or damaged segment gives no
// image and the reason.
EwfOpen OpenEwfImage(const std::string& firstSegment);
