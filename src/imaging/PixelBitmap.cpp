/*
 * Sizes a PixelBitmap's dimensions and pixel buffer for the picture decoders (filled white, zeroed
 * in fresh memory, size only, or left for the caller to write) and stretches one bitmap over
 * another by nearest-neighbour sampling. Each sizing function clears the target first, so no
 * earlier size survives.
 */
#include "imaging/PixelBitmap.h"

#include <algorithm>
#include <cstddef>

void FillWhite(PixelBitmap& target, int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    // The clamped size serves as both picture and pixel size, so the bitmap is full resolution.
    SizeForDecoding(target, width, height, width, height);
    std::fill(target.Pixels.begin(), target.Pixels.end(), 0xFFFFFFFFu);
}

void SizeZeroed(PixelBitmap& target, int width, int height)
{
    target.Clear();
    width = std::max(width, 0);
    height = std::max(height, 0);
    // Swapping in an empty buffer drops the kept memory, so the resize below allocates anew.
    FillableBuffer<std::uint32_t>().swap(target.Pixels);
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    target.Pixels.resize(count);
    // A mapped buffer comes zero; a small one from the heap may hold an earlier picture.
    if (count * sizeof(std::uint32_t) < DefaultInitAllocator<std::uint32_t>::MappedBytes)
        std::fill(target.Pixels.begin(), target.Pixels.end(), 0u);
    target.Width = target.PixelWidth = width;
    target.Height = target.PixelHeight = height;
}

void SizeOnly(PixelBitmap& target, int width, int height)
{
    target.Clear();
    target.Width = std::max(width, 0);
    target.Height = std::max(height, 0);
}

void SizeForDecoding(PixelBitmap& target, int width, int height, int pixelWidth, int pixelHeight)
{
    target.Clear();
    SizeForFilling(target.Pixels, static_cast<std::size_t>(std::max(pixelWidth, 0)) * static_cast<std::size_t>(std::max(pixelHeight, 0)),
                   KeptPixelBytes);
    target.Width = width;
    target.Height = height;
    target.PixelWidth = pixelWidth;
    target.PixelHeight = pixelHeight;
}

// Nearest-neighbour sampling at pixel centres: it runs for every find, and a thumbnail of 80x80
// gains little from filtering.
void StretchDraw(const PixelBitmap& source, PixelBitmap& target)
{
    const int sw = source.PixelWidth;
    const int sh = source.PixelHeight;
    const int tw = target.PixelWidth;
    const int th = target.PixelHeight;
    // A bitmap from SizeOnly keeps PixelWidth 0, so nothing is drawn into or from it.
    if (sw <= 0 || sh <= 0 || tw <= 0 || th <= 0)
        return;
    if (source.Pixels.size() < static_cast<std::size_t>(sw) * static_cast<std::size_t>(sh) ||
        target.Pixels.size() < static_cast<std::size_t>(tw) * static_cast<std::size_t>(th))
        return;

    std::vector<int> columns(static_cast<std::size_t>(tw));
    // The source column under target pixel centre x is floor((2x+1)·sw / 2tw). This is always
    // below sw because 2x+1 < 2tw. With sw 200 and tw 80, x 0 maps to 1 and x 79 to 198. long long
    // keeps the product from overflowing.
    for (int x = 0; x < tw; ++x)
        columns[static_cast<std::size_t>(x)] =
            static_cast<int>((static_cast<long long>(2 * x + 1) * sw) / (2LL * tw));

    for (int y = 0; y < th; ++y) {
        // The same rule picks the source row, computed once for each target row.
        const int sy = static_cast<int>((static_cast<long long>(2 * y + 1) * sh) / (2LL * th));
        const std::uint32_t* from = source.Pixels.data() + static_cast<std::size_t>(sy) * sw;
        std::uint32_t* to = target.Pixels.data() + static_cast<std::size_t>(y) * tw;
        for (int x = 0; x < tw; ++x)
            to[x] = from[columns[static_cast<std::size_t>(x)]];
    }
}
