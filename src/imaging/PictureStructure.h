// Cheap tests of a PNG's or a GIF's framing, made before any pixel is decoded: a candidate whose
// structure ends early cannot load, so it is turned away without the decoder and its memory.
// Each test only ever rejects what the decoder would reject too; what passes is decoded in full.
#pragma once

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
