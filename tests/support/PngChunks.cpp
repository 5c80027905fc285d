/*
 * Writes and locates PNG chunks in big-endian layout: a 4-byte length, a 4-byte type, the data,
 * then zlib's CRC-32 over the type and data only. An empty IEND chunk is 12 bytes.
 */
#include "support/PngChunks.h"

#include <zlib.h>

#include <cstring>

Bytes PngChunk(const char* type, const Bytes& data)
{
    Bytes chunk;
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk.push_back(static_cast<std::uint8_t>(data.size() >> shift));
    chunk.insert(chunk.end(), type, type + 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    const uLong crc = crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4));
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk.push_back(static_cast<std::uint8_t>(crc >> shift));
    return chunk;
}

std::size_t PngChunkAt(const Bytes& png, const char* type)
{
    // Starts past the 8-byte signature and steps 12 bytes plus the data length per chunk, so IHDR
    // at 8 with length 13 puts the next chunk at 33.
    for (std::size_t at = 8; at + 8 <= png.size();) {
        const std::size_t length = std::size_t{png[at]} << 24 | std::size_t{png[at + 1]} << 16 |
                                   std::size_t{png[at + 2]} << 8 | png[at + 3];
        if (std::memcmp(&png[at + 4], type, 4) == 0)
            return at;
        at += 12 + length;
    }
    return 0;
}
