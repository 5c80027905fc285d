/*
 * Wraps a libewf handle as a read-only image of a segment set. OpenEwfImage globs the segments,
 * opens them, refuses a set libewf reports corrupted, then reads the media and sector sizes before
 * handing the handle to an EwfImage. Every failure carries libewf's error text flattened to one
 * line. ReadAt serialises reads on one mutex and fills the span until libewf stops. It then checks
 * the span against libewf's checksum errors and reports a damaged span as a failed read.
 */
#include "platform/EwfImage.h"

#include <libewf.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

struct ErrorDeleter {
    void operator()(libewf_error_t* error) const { libewf_error_free(&error); }
};
using EwfError = std::unique_ptr<libewf_error_t, ErrorDeleter>;

// libewf's reason, its lines (innermost call first) joined into one.
std::string ErrorText(libewf_error_t* raw)
{
    // Takes ownership of raw so the error is freed on every return path.
    const EwfError error(raw);
    if (!error)
        return "libewf gave no reason";
    char text[2048] = {};
    if (libewf_error_sprint(error.get(), text, sizeof text) < 0)
        return "libewf gave no reason";
    std::string joined;
    // Non-empty lines are joined with "; ", so "a\nb\n" becomes "a; b"; blank lines are dropped.
    for (const char* line = text; *line != '\0';) {
        const char* end = std::strchr(line, '\n');
        const std::size_t length = end ? static_cast<std::size_t>(end - line) : std::strlen(line);
        if (length > 0)
            joined += (joined.empty() ? "" : "; ") + std::string(line, length);
        line += length + (end ? 1 : 0);
    }
    return joined;
}

struct GlobDeleter {
    // libewf_glob_free needs the number of names, so the deleter carries the glob's count.
    int Count = 0;
    void operator()(char** names) const
    {
        libewf_error_t* error = nullptr;
        libewf_glob_free(names, Count, &error);
        libewf_error_free(&error);
    }
};

struct HandleCloser {
    void operator()(libewf_handle_t* handle) const
    {
        libewf_error_t* error = nullptr;
        libewf_handle_close(handle, &error);
        // Close, then free; each step's error is freed and ignored, since a deleter cannot report
        // it.
        libewf_error_free(&error);
        libewf_handle_free(&handle, &error);
        libewf_error_free(&error);
    }
};
using OpenHandle = std::unique_ptr<libewf_handle_t, HandleCloser>;

} // namespace

EwfImage::EwfImage(libewf_handle_t* handle, std::uint64_t mediaSize, std::uint32_t bytesPerSector, int segments)
    : handle_(handle), mediaSize_(mediaSize), bytesPerSector_(bytesPerSector), segments_(segments)
{
}

EwfImage::~EwfImage()
{
    HandleCloser{}(handle_);
}

std::size_t EwfImage::ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const
{
    if (offset >= mediaSize_)
        return 0;
    // Clipped to the media's end: with media size 1000, offset 990 and count 64, 10 bytes are
    // read.
    count = static_cast<std::size_t>(std::min<std::uint64_t>(count, mediaSize_ - offset));
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    std::size_t delivered = 0;
    // One lock covers the whole loop and the checksum check, since the handle keeps state between
    // calls.
    const std::lock_guard lock(reading_);
    while (delivered < count) {
        libewf_error_t* error = nullptr;
        const ssize_t got = libewf_handle_read_random(handle_, bytes + delivered, count - delivered,
                                                      static_cast<off64_t>(offset + delivered), &error);
        libewf_error_free(&error);
        if (got < 0)
            return 0;
        // A zero-byte read ends the loop with what has been delivered so far.
        if (got == 0)
            break;
        delivered += static_cast<std::size_t>(got);
    }
    // Any error gives 0, never a partial count.
    return delivered == 0 || TouchesChecksumError(offset, delivered) ? 0 : delivered;
}

bool EwfImage::TouchesChecksumError(std::uint64_t offset, std::size_t count) const
{
    libewf_error_t* error = nullptr;
    std::uint32_t errors = 0;
    if (libewf_handle_get_number_of_checksum_errors(handle_, &errors, &error) != 1) {
        libewf_error_free(&error);
        // When the errors cannot be listed, the read counts as touching a damaged chunk.
        return true;
    }
    for (std::uint32_t i = 0; i < errors; ++i) {
        std::uint64_t first = 0;
        std::uint64_t sectors = 0;
        if (libewf_handle_get_checksum_error(handle_, i, &first, &sectors, &error) != 1) {
            libewf_error_free(&error);
            return true;
        }
        // Sector numbers from a damaged image: compared without multiplying past 64 bits.
        const std::uint64_t firstReadSector = offset / bytesPerSector_;
        const std::uint64_t lastReadSector = (offset + count - 1) / bytesPerSector_;
        // Overlap of [first, first+sectors) with the read's sectors, without computing
        // first+sectors. Example: 512-byte sectors, offset 4096 and count 1024 read sectors 8 and
        // 9. An error at sector 9 of length 1 matches, since 9 ≤ 9 and 8-min(8,9) = 0 < 1. An
        // error covering sectors 5 to 7 gives 8-5 = 3, not below 3, so it does not match.
        if (first <= lastReadSector && firstReadSector - std::min(firstReadSector, first) < sectors)
            return true;
    }
    return false;
}

bool StartsWithEwfSignature(int descriptor)
{
    static constexpr unsigned char signature[EwfSignatureSize] = {'E', 'V', 'F', 0x09, 0x0D, 0x0A, 0xFF, 0x00};
    unsigned char start[EwfSignatureSize] = {};
    ssize_t got = 0;
    // A read interrupted by a signal is retried; a short read counts as no signature.
    do
        got = ::pread(descriptor, start, sizeof start, 0);
    while (got < 0 && errno == EINTR);
    return got == static_cast<ssize_t>(sizeof start) && std::memcmp(start, signature, sizeof start) == 0;
}

EwfOpen OpenEwfImage(const std::string& firstSegment)
{
    EwfOpen result;
    libewf_error_t* error = nullptr;
    char** names = nullptr;
    int count = 0;
    if (libewf_glob(firstSegment.c_str(), firstSegment.size(), LIBEWF_FORMAT_UNKNOWN, &names, &count, &error) != 1) {
        result.Problem = ErrorText(error);
        return result;
    }
    // From here the globbed names are freed on every return, after the handle has been opened with
    // them.
    const std::unique_ptr<char*, GlobDeleter> globbed(names, GlobDeleter{count});
    if (count < 1) {
        result.Problem = "none of its segment files was found";
        return result;
    }

    libewf_handle_t* raw = nullptr;
    if (libewf_handle_initialize(&raw, &error) != 1) {
        result.Problem = ErrorText(error);
        return result;
    }
    // Read-only: libewf then neither writes nor makes any file beside the segments.
    if (libewf_handle_open(raw, names, count, LIBEWF_OPEN_READ, &error) != 1) {
        result.Problem = ErrorText(error);
        // The handle was never opened, so it is only freed, not closed.
        libewf_handle_free(&raw, nullptr);
        return result;
    }
    // From here the handle is closed and freed on every early return.
    OpenHandle handle(raw);
    // libewf opens a set that lacks its last segments or has a truncated one, and then reads
    // zeros where the missing chunks were: a scan would quietly miss what they held.
    const int corrupted = libewf_handle_segment_files_corrupted(handle.get(), &error);
    // Negative means libewf could not tell, positive that the set is damaged; either one refuses
    // the image.
    if (corrupted != 0) {
        result.Problem = corrupted < 0 ? ErrorText(error)
                                       : "its segment files are incomplete or damaged (" + std::to_string(count)
                + (count == 1 ? " segment file" : " segment files") + " found)";
        return result;
    }
    size64_t mediaSize = 0;
    if (libewf_handle_get_media_size(handle.get(), &mediaSize, &error) != 1) {
        result.Problem = ErrorText(error);
        return result;
    }
    std::uint32_t bytesPerSector = 0;
    if (libewf_handle_get_bytes_per_sector(handle.get(), &bytesPerSector, &error) != 1 || bytesPerSector == 0) {
        // A call that succeeded yet gave zero leaves no libewf error, so the reason is written
        // here. A zero sector size would also make every division in TouchesChecksumError invalid.
        result.Problem = bytesPerSector == 0 && error == nullptr ? "it gives its sectors no size" : ErrorText(error);
        return result;
    }
    // release passes ownership to the EwfImage, whose destructor closes and frees the handle the
    // same way.
    result.Image.reset(new EwfImage(handle.release(), mediaSize, bytesPerSector, count));
    return result;
}
