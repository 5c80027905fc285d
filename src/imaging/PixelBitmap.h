// The bitmap the picture classes decode into, and the stretched drawing that makes thumbnails.
#pragma once

#include <cstdint>
#include <vector>

// Width and Height are the picture's own size. The pixels may have been decoded at a reduced
// scale (PixelWidth x PixelHeight, never larger than the picture) when only a small view of it is
// wanted; they are 0xFFRRGGBB, row after row.
struct PixelBitmap {
    int Width = 0;
    int Height = 0;
    int PixelWidth = 0;
    int PixelHeight = 0;
    std::vector<std::uint32_t> Pixels;

    bool Empty() const { return Width <= 0 || Height <= 0; }
};

// Makes target a width x height picture of full resolution, every pixel white.
void FillWhite(PixelBitmap& target, int width, int height);

// Draws source stretched over the whole of target, aspect ratio not kept.
void StretchDraw(const PixelBitmap& source, PixelBitmap& target);
