// The bitmap the picture classes decode into, and the stretched drawing that makes thumbnails.
#pragma once

#include "imaging/FillableBuffer.h"

#include <cstddef>
#include <cstdint>

// Width and Height are the picture's own size. The pixels may have been decoded at a reduced
// scale (PixelWidth x PixelHeight, never larger than the picture) when only a small view of it is
// wanted; they are 0xFFRRGGBB, row after row.
struct PixelBitmap {
    int Width = 0;
    int Height = 0;
    int PixelWidth = 0;
    int PixelHeight = 0;
    FillableBuffer<std::uint32_t> Pixels;

    bool Empty() const { return Width <= 0 || Height <= 0; }

    // Empty again; the pixel memory is kept for the next picture.
    void Clear()
    {
        Width = Height = PixelWidth = PixelHeight = 0;
        Pixels.clear();
    }
};

// Pixel memory a bitmap keeps between pictures; a larger buffer is given back once a smaller
// picture follows.
inline constexpr std::size_t KeptPixelBytes = std::size_t{32} << 20;

// Makes target a width x height picture of full resolution, every pixel white.
void FillWhite(PixelBitmap& target, int width, int height);

// Makes target a width x height picture of full resolution, every pixel zero, in fresh memory:
// the pages of a large bitmap that are never written cost no memory. Throws std::bad_alloc.
void SizeZeroed(PixelBitmap& target, int width, int height);

// Makes target a width x height picture that keeps no pixels, for where no picture is shown: its
// size is all there is to it, and a view of it draws nothing.
void SizeOnly(PixelBitmap& target, int width, int height);

// Makes target hold pixelWidth x pixelHeight pixels of a width x height picture, their values
// left for the caller to write, every one of them. Throws std::bad_alloc without memory.
void SizeForDecoding(PixelBitmap& target, int width, int height, int pixelWidth, int pixelHeight);

// Draws source stretched over the whole of target, aspect ratio not kept.
void StretchDraw(const PixelBitmap& source, PixelBitmap& target);
