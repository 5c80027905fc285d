// Cheap tests of a PNG's or a GIF's framing, made before any pixel is decoded: a candidate whose
// structure ends early cannot load, so it is turned away without the decoder and its memory.
// Each test only ever rejects what the decoder would reject too; what passes is decoded in full.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// True when bytes begin with the 8-byte PNG signature and their chunks follow one another up to
// and including IEND: every length below 2^31, every type four ASCII letters, every chunk whole,
// and the CRCs of IHDR, IDAT and IEND right (a bad CRC of any of them fails the decoder).
bool PngChunksReachEnd(std::span<const std::uint8_t> bytes);

// True when bytes begin with "GIF" and their blocks (screen descriptor, colour tables, images
// and extensions with their sub-blocks) follow one another up to the trailer, with at least one
// image before it.
bool GifBlocksReachTrailer(std::span<const std::uint8_t> bytes);

// The pieces of those walks that other walkers of the same framing share.
namespace PictureFraming {

std::uint32_t BigEndian32(const std::uint8_t* p);
// PNG chunk types are four ASCII letters.
bool IsChunkTypeLetter(std::uint8_t c);
// A GIF's run of sub-blocks, each a length byte and that many bytes, ended by a length of 0:
// moves position past it; false when it does not end inside bytes.
bool SkipSubBlocks(std::span<const std::uint8_t> bytes, std::size_t& position);
// A GIF colour table follows when bit 7 of flags is set: 3 x 2^(n + 1) bytes, n the low three
// bits. False when it does not fit inside bytes.
bool SkipColorTable(std::span<const std::uint8_t> bytes, std::size_t& position, std::uint8_t flags);

} // namespace PictureFraming
