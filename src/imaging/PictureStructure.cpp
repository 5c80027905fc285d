#include "imaging/PictureStructure.h"

#include "imaging/PiecedBytes.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace {

// The walks below read their bytes by index (Bytes is a span or PiecedBytes), so that a picture
// too large to hold is walked through one piece at a time.

// True when bytes begin with start.
template <typename Bytes>
bool StartsWith(const Bytes& bytes, std::span<const std::uint8_t> start)
{
    if (bytes.size() < start.size())
        return false;
    for (std::size_t i = 0; i < start.size(); ++i)
        if (bytes[i] != start[i])
            return false;
    return true;
}

// Bytes that match a start as far as they go may still become a picture.
template <typename Bytes>
Framing ShortOrBroken(const Bytes& bytes, std::span<const std::uint8_t> start)
{
    const std::size_t n = std::min(bytes.size(), start.size());
    bool matches = true;
    for (std::size_t i = 0; i < n; ++i)
        matches = matches && bytes[i] == start[i];
    return {matches ? FramingState::Short : FramingState::Broken, 0, 0, n};
}

template <typename Bytes>
std::uint32_t BigEndian32(const Bytes& bytes, std::size_t at)
{
    return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8 |
           bytes[at + 3];
}

// CRC-32 of count bytes from at.
std::uint32_t Crc32(std::span<const std::uint8_t> bytes, std::size_t at, std::uint64_t count)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    const std::uint8_t* data = bytes.data() + at;
    while (count > 0) {
        const auto piece = static_cast<uInt>(count > 0x40000000u ? 0x40000000u : count);
        crc = crc32(crc, data, piece);
        data += piece;
        count -= piece;
    }
    return static_cast<std::uint32_t>(crc);
}

std::uint32_t Crc32(const PiecedBytes& bytes, std::size_t at, std::uint64_t count)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    while (count > 0) {
        std::span<const std::uint8_t> piece = bytes.From(at);
        if (piece.empty())
            break;   // unreadable: Failed() says so
        piece = piece.first(static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), count)));
        crc = crc32(crc, piece.data(), static_cast<uInt>(piece.size()));
        at += piece.size();
        count -= piece.size();
    }
    return static_cast<std::uint32_t>(crc);
}

// --- JPEG ---------------------------------------------------------------------------------

enum class JpegMarker { Segment, Frame, Scan, Standalone, End, Unknown };

// The markers libjpeg reads; any other code makes it fail, so the walk treats it as damage.
JpegMarker ClassifyMarker(std::uint8_t code)
{
    if (code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC)
        return JpegMarker::Frame;
    if ((code >= 0xD0 && code <= 0xD7) || code == 0x01)
        return JpegMarker::Standalone;
    if (code >= 0xE0 && code <= 0xEF)
        return JpegMarker::Segment;
    switch (code) {
    case 0xC4: case 0xCC: case 0xDB: case 0xDC: case 0xDD: case 0xFE:
        return JpegMarker::Segment;
    case 0xDA:
        return JpegMarker::Scan;
    case 0xD9:
        return JpegMarker::End;
    default:
        return JpegMarker::Unknown;
    }
}

// Moves position past a marker segment (its length counts its own two bytes).
template <typename Bytes>
FramingState SkipSegment(const Bytes& bytes, std::size_t& position)
{
    if (bytes.size() - position < 2)
        return FramingState::Short;
    const std::size_t length = std::size_t{bytes[position]} << 8 | bytes[position + 1];
    if (length < 2)
        return FramingState::Broken;
    if (bytes.size() - position < length)
        return FramingState::Short;
    position += length;
    return FramingState::Whole;
}

// Entropy-coded data runs to the first 0xFF (after any 0xFF fill bytes) that is followed by
// neither 0x00 (a stuffed data byte) nor a restart code: that 0xFF starts the next marker.
template <typename Bytes>
bool SkipEntropyData(const Bytes& bytes, std::size_t& position)
{
    const std::size_t size = bytes.size();
    while (position < size) {
        const std::size_t mark = FindByte(bytes, 0xFF, position);
        if (mark >= size)
            return false;
        std::size_t code = mark + 1;
        while (code < size && bytes[code] == 0xFF)
            ++code;
        if (code >= size)
            return false;
        const std::uint8_t found = bytes[code];
        if (found != 0x00 && (found < 0xD0 || found > 0xD7)) {
            position = mark;
            return true;
        }
        position = code + 1;
    }
    return false;
}

// --- PNG ----------------------------------------------------------------------------------

constexpr std::uint8_t PngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

bool IsChunkTypeLetter(std::uint8_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

template <typename Bytes>
bool TypeIs(const Bytes& bytes, std::size_t type, const char (&name)[5])
{
    return bytes[type] == name[0] && bytes[type + 1] == name[1] && bytes[type + 2] == name[2] &&
           bytes[type + 3] == name[3];
}

// CRC-32 over the type and data of the chunk at chunk, as stored after them.
template <typename Bytes>
bool CrcMatches(const Bytes& bytes, std::size_t chunk, std::uint32_t length)
{
    return Crc32(bytes, chunk + 4, std::uint64_t{length} + 4) == BigEndian32(bytes, chunk + 8 + std::size_t{length});
}

// --- GIF ----------------------------------------------------------------------------------

// giflib's decoder refuses a larger LZW code size as malformed.
constexpr std::uint8_t MaxLzwCodeSize = 8;

// A run of sub-blocks, each a length byte and that many bytes, ended by a length of 0: moves
// position past it; false when it does not end inside bytes.
template <typename Bytes>
bool SkipSubBlocks(const Bytes& bytes, std::size_t& position)
{
    for (;;) {
        if (position >= bytes.size())
            return false;
        const std::size_t length = bytes[position++];
        if (length == 0)
            return true;
        if (bytes.size() - position < length)
            return false;
        position += length;
    }
}

// A colour table follows when bit 7 of flags is set: 3 x 2^(n + 1) bytes, n the low three bits.
// False when it does not fit inside bytes.
template <typename Bytes>
bool SkipColorTable(const Bytes& bytes, std::size_t& position, std::uint8_t flags)
{
    if ((flags & 0x80) == 0)
        return true;
    const std::size_t size = std::size_t{3} << ((flags & 0x07) + 1);
    if (bytes.size() - position < size)
        return false;
    position += size;
    return true;
}

template <typename Bytes>
Framing JpegMarkers(const Bytes& bytes)
{
    static constexpr std::uint8_t Start[] = {0xFF, 0xD8};
    if (bytes.size() < 2 || bytes[0] != 0xFF || bytes[1] != 0xD8)
        return ShortOrBroken(bytes, Start);

    bool frame = false;
    bool scan = false;
    std::size_t position = 2;
    for (;;) {
        // A marker: 0xFF, any 0xFF fill bytes, its code. Anything else here is damage.
        if (position >= bytes.size())
            return {FramingState::Short, 0, 0, bytes.size()};
        if (bytes[position] != 0xFF)
            return {FramingState::Broken, 0, 0, position};
        while (position < bytes.size() && bytes[position] == 0xFF)
            ++position;
        if (position >= bytes.size())
            return {FramingState::Short, 0, 0, bytes.size()};
        const std::uint8_t code = bytes[position++];
        FramingState state = FramingState::Whole;
        switch (ClassifyMarker(code)) {
        case JpegMarker::Standalone:
            break;
        case JpegMarker::End:
            // An EOI inside an APPn segment (an Exif thumbnail's) was skipped with the segment.
            return scan ? Framing{FramingState::Whole, position, 0, position} : Framing{FramingState::Broken, 0, 0, position};
        case JpegMarker::Frame:
            if (frame)
                return {FramingState::Broken, 0, 0, position};
            frame = true;
            state = SkipSegment(bytes, position);
            break;
        case JpegMarker::Segment:
            state = SkipSegment(bytes, position);
            break;
        case JpegMarker::Scan:
            if (!frame)
                return {FramingState::Broken, 0, 0, position};
            state = SkipSegment(bytes, position);
            if (state == FramingState::Whole && !SkipEntropyData(bytes, position))
                return {FramingState::Short, 0, 0, bytes.size()};
            scan = true;
            break;
        case JpegMarker::Unknown:
            return {FramingState::Broken, 0, 0, position};
        }
        if (state != FramingState::Whole)
            return {state, 0, 0, state == FramingState::Short ? bytes.size() : position};
    }
}

template <typename Bytes>
Framing PngChunks(const Bytes& bytes)
{
    if (!StartsWith(bytes, PngSignature))
        return ShortOrBroken(bytes, PngSignature);

    std::size_t position = sizeof PngSignature;
    std::uint64_t data = 0;
    for (;;) {
        if (bytes.size() - position < 8)
            return {FramingState::Short, 0, 0, bytes.size()};
        const std::size_t chunk = position;
        const std::uint32_t length = BigEndian32(bytes, chunk);
        const std::size_t type = chunk + 4;
        if (length > 0x7FFFFFFFu || !IsChunkTypeLetter(bytes[type]) || !IsChunkTypeLetter(bytes[type + 1]) ||
            !IsChunkTypeLetter(bytes[type + 2]) || !IsChunkTypeLetter(bytes[type + 3]))
            return {FramingState::Broken, 0, 0, position};
        if (bytes.size() - position - 8 < std::uint64_t{length} + 4)
            return {FramingState::Short, 0, 0, bytes.size()};
        position += std::size_t{length} + 12;
        if (TypeIs(bytes, type, "IDAT"))
            data += length;
        if (TypeIs(bytes, type, "IEND"))
            return CrcMatches(bytes, chunk, length) ? Framing{FramingState::Whole, position, data, position} : Framing{FramingState::Broken, 0, 0, position};
    }
}

// The CRCs of a whole PNG's chunks: every chunk's, or only those of IHDR and IDAT.
template <typename Bytes>
bool ChunkCrcsRight(const Bytes& bytes, bool everyChunk)
{
    // The framing first: a cut-off picture costs no CRC at all.
    const Framing framing = PngChunks(bytes);
    if (framing.State != FramingState::Whole)
        return false;
    for (std::size_t position = sizeof PngSignature; position < framing.End;) {
        const std::uint32_t length = BigEndian32(bytes, position);
        if ((everyChunk || TypeIs(bytes, position + 4, "IHDR") || TypeIs(bytes, position + 4, "IDAT")) &&
            !CrcMatches(bytes, position, length))
            return false;
        position += std::size_t{length} + 12;
    }
    return true;
}

template <typename Bytes>
Framing GifBlocks(const Bytes& bytes)
{
    static constexpr std::uint8_t Stamp[] = {'G', 'I', 'F'};
    if (!StartsWith(bytes, Stamp))
        return ShortOrBroken(bytes, Stamp);
    // The version (three bytes), then the logical screen: width, height, flags, background, aspect.
    constexpr std::size_t HeaderBytes = 6 + 7;
    if (bytes.size() < HeaderBytes)
        return {FramingState::Short, 0, 0, bytes.size()};
    std::size_t position = HeaderBytes;
    if (!SkipColorTable(bytes, position, bytes[10]))
        return {FramingState::Short, 0, 0, bytes.size()};

    bool image = false;
    for (;;) {
        if (position >= bytes.size())
            return {FramingState::Short, 0, 0, bytes.size()};
        switch (bytes[position++]) {
        case 0x2C: {  // image: left, top, width, height, flags; a colour table; the code size
            constexpr std::size_t DescriptorBytes = 9;
            if (bytes.size() - position < DescriptorBytes)
                return {FramingState::Short, 0, 0, bytes.size()};
            const std::uint8_t flags = bytes[position + 8];
            position += DescriptorBytes;
            if (!SkipColorTable(bytes, position, flags) || position >= bytes.size())
                return {FramingState::Short, 0, 0, bytes.size()};
            if (bytes[position++] > MaxLzwCodeSize)
                return {FramingState::Broken, 0, 0, position};
            if (!SkipSubBlocks(bytes, position))
                return {FramingState::Short, 0, 0, bytes.size()};
            image = true;
            break;
        }
        case 0x21:  // extension: its label, then sub-blocks
            if (position >= bytes.size())
                return {FramingState::Short, 0, 0, bytes.size()};
            ++position;
            if (!SkipSubBlocks(bytes, position))
                return {FramingState::Short, 0, 0, bytes.size()};
            break;
        case 0x3B:
            return image ? Framing{FramingState::Whole, position, 0, position} : Framing{FramingState::Broken, 0, 0, position};
        default:
            return {FramingState::Broken, 0, 0, position};
        }
    }
}

} // namespace

Framing WalkJpegMarkers(std::span<const std::uint8_t> bytes) { return JpegMarkers(bytes); }
Framing WalkJpegMarkers(const PiecedBytes& bytes) { return JpegMarkers(bytes); }
Framing WalkPngChunks(std::span<const std::uint8_t> bytes) { return PngChunks(bytes); }
Framing WalkPngChunks(const PiecedBytes& bytes) { return PngChunks(bytes); }
Framing WalkGifBlocks(std::span<const std::uint8_t> bytes) { return GifBlocks(bytes); }
Framing WalkGifBlocks(const PiecedBytes& bytes) { return GifBlocks(bytes); }

bool PngChunksReachEnd(std::span<const std::uint8_t> bytes) { return ChunkCrcsRight(bytes, false); }
bool PngChunksReachEnd(const PiecedBytes& bytes) { return ChunkCrcsRight(bytes, false); }
bool PngChunkCrcsRight(std::span<const std::uint8_t> bytes) { return ChunkCrcsRight(bytes, true); }
bool PngChunkCrcsRight(const PiecedBytes& bytes) { return ChunkCrcsRight(bytes, true); }
bool GifBlocksReachTrailer(std::span<const std::uint8_t> bytes) { return GifBlocks(bytes).State == FramingState::Whole; }
bool GifBlocksReachTrailer(const PiecedBytes& bytes) { return GifBlocks(bytes).State == FramingState::Whole; }
