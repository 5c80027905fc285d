#include "imaging/PictureStructure.h"

#include <zlib.h>

#include <cstddef>

using namespace PictureFraming;

namespace {

bool TypeIs(const std::uint8_t* type, const char (&name)[5])
{
    return type[0] == name[0] && type[1] == name[1] && type[2] == name[2] && type[3] == name[3];
}

// CRC-32 over a chunk's type and data, as stored after them.
bool CrcMatches(const std::uint8_t* chunk, std::uint32_t length)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    const std::uint8_t* data = chunk + 4;
    std::uint64_t left = std::uint64_t{length} + 4;
    while (left > 0) {
        const auto piece = static_cast<uInt>(left > 0x40000000u ? 0x40000000u : left);
        crc = crc32(crc, data, piece);
        data += piece;
        left -= piece;
    }
    return static_cast<std::uint32_t>(crc) == BigEndian32(chunk + 8 + length);
}

// Walks the chunks from the first one; with checkCrc, also checks the CRCs named above. The
// framing is walked first without them, so that a cut-off picture costs no CRC at all.
bool WalkPngChunks(std::span<const std::uint8_t> bytes, bool checkCrc)
{
    std::size_t position = 8;
    for (;;) {
        if (bytes.size() - position < 8)
            return false;
        const std::uint8_t* chunk = bytes.data() + position;
        const std::uint32_t length = BigEndian32(chunk);
        if (length > 0x7FFFFFFFu)
            return false;
        const std::uint8_t* type = chunk + 4;
        if (!IsChunkTypeLetter(type[0]) || !IsChunkTypeLetter(type[1]) || !IsChunkTypeLetter(type[2]) ||
            !IsChunkTypeLetter(type[3]))
            return false;
        if (bytes.size() - position - 8 < std::uint64_t{length} + 4)
            return false;
        const bool end = TypeIs(type, "IEND");
        if (checkCrc && (end || TypeIs(type, "IHDR") || TypeIs(type, "IDAT")) && !CrcMatches(chunk, length))
            return false;
        position += std::size_t{length} + 12;
        if (end)
            return true;
    }
}

} // namespace

bool PngChunksReachEnd(std::span<const std::uint8_t> bytes)
{
    static constexpr std::uint8_t Signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (bytes.size() < sizeof Signature)
        return false;
    for (std::size_t i = 0; i < sizeof Signature; ++i)
        if (bytes[i] != Signature[i])
            return false;
    return WalkPngChunks(bytes, false) && WalkPngChunks(bytes, true);
}

bool GifBlocksReachTrailer(std::span<const std::uint8_t> bytes)
{
    // "GIF" and a version of three bytes, then the logical screen: width, height, flags,
    // background, aspect.
    constexpr std::size_t HeaderBytes = 6 + 7;
    if (bytes.size() < HeaderBytes || bytes[0] != 'G' || bytes[1] != 'I' || bytes[2] != 'F')
        return false;
    std::size_t position = HeaderBytes;
    if (!SkipColorTable(bytes, position, bytes[10]))
        return false;

    bool image = false;
    for (;;) {
        if (position >= bytes.size())
            return false;
        switch (bytes[position++]) {
        case 0x2C: {  // image: left, top, width, height, flags; a colour table; the code size
            constexpr std::size_t DescriptorBytes = 9;
            if (bytes.size() - position < DescriptorBytes)
                return false;
            const std::uint8_t flags = bytes[position + 8];
            position += DescriptorBytes;
            if (!SkipColorTable(bytes, position, flags) || position >= bytes.size())
                return false;
            ++position;
            if (!SkipSubBlocks(bytes, position))
                return false;
            image = true;
            break;
        }
        case 0x21:  // extension: its label, then sub-blocks
            if (position >= bytes.size())
                return false;
            ++position;
            if (!SkipSubBlocks(bytes, position))
                return false;
            break;
        case 0x3B:
            return image;
        default:
            return false;
        }
    }
}

namespace PictureFraming {

std::uint32_t BigEndian32(const std::uint8_t* p)
{
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

bool IsChunkTypeLetter(std::uint8_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool SkipSubBlocks(std::span<const std::uint8_t> bytes, std::size_t& position)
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

bool SkipColorTable(std::span<const std::uint8_t> bytes, std::size_t& position, std::uint8_t flags)
{
    if ((flags & 0x80) == 0)
        return true;
    const std::size_t size = std::size_t{3} << ((flags & 0x07) + 1);
    if (bytes.size() - position < size)
        return false;
    position += size;
    return true;
}

} // namespace PictureFraming
