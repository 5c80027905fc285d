// The framing of a JPEG, PNG or GIF, walked without decoding a pixel, by the rules its decoder
// reads it with (libjpeg, libpng, giflib). The picture classes use it to turn away a candidate
// whose structure ends early or cannot hold its frame, before the decoder and its memory; the
// thorough scan uses it to cut a carved picture right after its last byte. Each walk reads only
// inside bytes, never throws and is linear in bytes.size(). Each is also given for PiecedBytes: the
// same walk over bytes read piece by piece.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

class PiecedBytes;

enum class FramingState {
    Whole,   // the picture's end marker was reached
    Short,   // the bytes end before the picture does
    Broken,  // the structure is invalid
};

struct Framing {
    FramingState State = FramingState::Broken;
    std::size_t End = 0;         // Whole: offset just past the picture's last byte
    std::uint64_t DataBytes = 0; // Whole: bytes of compressed image data (a PNG's IDAT chunks)
    std::size_t Reached = 0;     // how far the walk got: End, where it broke, or bytes.size()
};

// JPEG: SOI, then marker segments by their lengths (so an Exif thumbnail's EOI inside APP1 does
// not end the picture), one frame, and entropy-coded data (RSTn and FF00 stuffing skipped) to the
// EOI after a scan. A marker libjpeg does not read is broken.
Framing WalkJpegMarkers(std::span<const std::uint8_t> bytes);
Framing WalkJpegMarkers(const PiecedBytes& bytes);

// PNG: the 8-byte signature, then chunks by their lengths up to and including IEND: every length
// below 2^31, every type four ASCII letters, IEND's CRC right (a stray "IEND" in damaged data is
// no end). libpng takes an unknown ancillary chunk before IHDR, so the walk does too.
Framing WalkPngChunks(std::span<const std::uint8_t> bytes);
Framing WalkPngChunks(const PiecedBytes& bytes);

// GIF: "GIF" and a version (giflib reads no more of it), the screen descriptor, colour tables,
// images and extensions with their sub-blocks, up to the trailer 0x3B with at least one image
// before it. An LZW code size above 8 bits is broken: giflib refuses it.
Framing WalkGifBlocks(std::span<const std::uint8_t> bytes);
Framing WalkGifBlocks(const PiecedBytes& bytes);

// True when bytes hold a whole PNG by WalkPngChunks and the CRCs of IHDR and IDAT are right too
// (libpng fails on a bad CRC of either; an ancillary chunk's bad CRC only makes it drop the
// chunk). Only ever false for a picture the decoder would reject.
bool PngChunksReachEnd(std::span<const std::uint8_t> bytes);
bool PngChunksReachEnd(const PiecedBytes& bytes);

// True when bytes hold a whole PNG by WalkPngChunks and every chunk's CRC up to IEND is right.
bool PngChunkCrcsRight(std::span<const std::uint8_t> bytes);
bool PngChunkCrcsRight(const PiecedBytes& bytes);

// True when bytes hold a whole GIF by WalkGifBlocks.
bool GifBlocksReachTrailer(std::span<const std::uint8_t> bytes);
bool GifBlocksReachTrailer(const PiecedBytes& bytes);
