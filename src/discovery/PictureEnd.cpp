#include "discovery/PictureEnd.h"

#include "imaging/PictureStructure.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

using namespace PictureFraming;

namespace {

constexpr PictureEnd NeedMore{PictureEndState::NeedMore, 0};
constexpr PictureEnd Broken{PictureEndState::Broken, 0};

constexpr PictureEnd FoundAt(std::size_t end)
{
    return {PictureEndState::Found, end};
}

// A start that matches as far as the bytes go may still become the picture's start.
PictureEnd ShortOrBroken(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> start)
{
    const std::size_t n = std::min(bytes.size(), start.size());
    return std::equal(start.begin(), start.begin() + static_cast<std::ptrdiff_t>(n), bytes.begin()) ? NeedMore : Broken;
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
PictureEndState SkipSegment(std::span<const std::uint8_t> bytes, std::size_t& position)
{
    if (bytes.size() - position < 2)
        return PictureEndState::NeedMore;
    const std::size_t length = std::size_t{bytes[position]} << 8 | bytes[position + 1];
    if (length < 2)
        return PictureEndState::Broken;
    if (bytes.size() - position < length)
        return PictureEndState::NeedMore;
    position += length;
    return PictureEndState::Found;
}

// Entropy-coded data runs to the first 0xFF (after any 0xFF fill bytes) that is followed by
// neither 0x00 (a stuffed data byte) nor a restart code: that 0xFF starts the next marker.
bool SkipEntropyData(std::span<const std::uint8_t> bytes, std::size_t& position)
{
    const std::uint8_t* data = bytes.data();
    const std::size_t size = bytes.size();
    while (position < size) {
        const void* found = std::memchr(data + position, 0xFF, size - position);
        if (!found)
            return false;
        const std::size_t mark = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - data);
        std::size_t code = mark + 1;
        while (code < size && data[code] == 0xFF)
            ++code;
        if (code >= size)
            return false;
        if (data[code] != 0x00 && (data[code] < 0xD0 || data[code] > 0xD7)) {
            position = mark;
            return true;
        }
        position = code + 1;
    }
    return false;
}

PictureEnd WalkJpeg(std::span<const std::uint8_t> bytes)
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
            return NeedMore;
        if (bytes[position] != 0xFF)
            return Broken;
        while (position < bytes.size() && bytes[position] == 0xFF)
            ++position;
        if (position >= bytes.size())
            return NeedMore;
        const std::uint8_t code = bytes[position++];
        PictureEndState state = PictureEndState::Found;
        switch (ClassifyMarker(code)) {
        case JpegMarker::Standalone:
            break;
        case JpegMarker::End:
            // An EOI inside an APPn segment (an Exif thumbnail's) was skipped with the segment.
            return scan ? FoundAt(position) : Broken;
        case JpegMarker::Frame:
            if (frame)
                return Broken;
            frame = true;
            state = SkipSegment(bytes, position);
            break;
        case JpegMarker::Segment:
            state = SkipSegment(bytes, position);
            break;
        case JpegMarker::Scan:
            if (!frame)
                return Broken;
            state = SkipSegment(bytes, position);
            if (state == PictureEndState::Found && !SkipEntropyData(bytes, position))
                return NeedMore;
            scan = true;
            break;
        case JpegMarker::Unknown:
            return Broken;
        }
        if (state != PictureEndState::Found)
            return {state, 0};
    }
}

// --- PNG ----------------------------------------------------------------------------------

PictureEnd WalkPng(std::span<const std::uint8_t> bytes)
{
    static constexpr std::uint8_t Signature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (bytes.size() < sizeof Signature || !std::equal(std::begin(Signature), std::end(Signature), bytes.begin()))
        return ShortOrBroken(bytes, Signature);

    std::size_t position = sizeof Signature;
    bool first = true;
    for (;;) {
        if (bytes.size() - position < 8)
            return NeedMore;
        const std::uint8_t* chunk = bytes.data() + position;
        const std::uint32_t length = BigEndian32(chunk);
        const std::uint8_t* type = chunk + 4;
        if (length > 0x7FFFFFFFu || !IsChunkTypeLetter(type[0]) || !IsChunkTypeLetter(type[1]) ||
            !IsChunkTypeLetter(type[2]) || !IsChunkTypeLetter(type[3]))
            return Broken;
        if (first && std::memcmp(type, "IHDR", 4) != 0)
            return Broken;
        first = false;
        if (bytes.size() - position - 8 < std::size_t{length} + 4)
            return NeedMore;
        position += std::size_t{length} + 12;
        if (std::memcmp(type, "IEND", 4) == 0) {
            // The end is believed only with its CRC: a stray "IEND" in damaged data is not one.
            const auto crc = static_cast<std::uint32_t>(crc32(crc32(0L, Z_NULL, 0), type, length + 4));
            return crc == BigEndian32(type + 4 + length) ? FoundAt(position) : Broken;
        }
    }
}

// --- GIF ----------------------------------------------------------------------------------

// giflib refuses an LZW code size of 12 bits or more.
constexpr std::uint8_t MaxLzwCodeSize = 11;

PictureEnd WalkGif(std::span<const std::uint8_t> bytes)
{
    static constexpr std::uint8_t Gif87[] = {'G', 'I', 'F', '8', '7', 'a'};
    static constexpr std::uint8_t Gif89[] = {'G', 'I', 'F', '8', '9', 'a'};
    const bool is87 = bytes.size() >= 6 && std::equal(std::begin(Gif87), std::end(Gif87), bytes.begin());
    const bool is89 = bytes.size() >= 6 && std::equal(std::begin(Gif89), std::end(Gif89), bytes.begin());
    if (!is87 && !is89) {
        const PictureEnd as87 = ShortOrBroken(bytes, Gif87);
        return as87.State == PictureEndState::NeedMore ? as87 : ShortOrBroken(bytes, Gif89);
    }
    // The logical screen: width, height, flags, background, aspect.
    constexpr std::size_t HeaderBytes = 6 + 7;
    if (bytes.size() < HeaderBytes)
        return NeedMore;
    std::size_t position = HeaderBytes;
    if (!SkipColorTable(bytes, position, bytes[10]))
        return NeedMore;

    bool image = false;
    for (;;) {
        if (position >= bytes.size())
            return NeedMore;
        switch (bytes[position++]) {
        case 0x2C: {  // image: left, top, width, height, flags; a colour table; the code size
            constexpr std::size_t DescriptorBytes = 9;
            if (bytes.size() - position < DescriptorBytes)
                return NeedMore;
            const std::uint8_t flags = bytes[position + 8];
            position += DescriptorBytes;
            if (!SkipColorTable(bytes, position, flags) || position >= bytes.size())
                return NeedMore;
            if (bytes[position++] > MaxLzwCodeSize)
                return Broken;
            if (!SkipSubBlocks(bytes, position))
                return NeedMore;
            image = true;
            break;
        }
        case 0x21:  // extension: its label, then sub-blocks
            if (position >= bytes.size())
                return NeedMore;
            ++position;
            if (!SkipSubBlocks(bytes, position))
                return NeedMore;
            break;
        case 0x3B:
            return image ? FoundAt(position) : Broken;
        default:
            return Broken;
        }
    }
}

} // namespace

PictureEnd FindPictureEnd(ImageKind kind, std::span<const std::uint8_t> bytes)
{
    switch (kind) {
    case ImageKind::Jpg:
        return WalkJpeg(bytes);
    case ImageKind::Png:
        return WalkPng(bytes);
    case ImageKind::Gif:
        return WalkGif(bytes);
    }
    return Broken;
}
