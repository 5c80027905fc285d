// Bounds every picture class holds a header to, so that a damaged or hostile header found on a
// disk cannot make a decoder ask for gigabytes.
#pragma once

#include <cstddef>
#include <cstdint>

// The largest decoded picture: 64 Mi pixels (256 MiB as 0xFFRRGGBB), more than any camera of
// today writes at full size. A JPEG may be larger as long as its scaled decode fits.
inline constexpr std::uint64_t MaxDecodedPixels = std::uint64_t{1} << 26;

// The largest JPEG that is decoded at all, even scaled down for a small view: 256 Mi pixels, above
// the 200-megapixel sensors of today's phones. Beyond it a damaged header would cost seconds.
inline constexpr std::uint64_t MaxJpegPixels = std::uint64_t{1} << 28;

// The largest side any class accepts.
inline constexpr std::uint32_t MaxPictureSide = 65535;

// Memory a decoder may hold for the picture's own data besides the bitmap (coefficients of a
// progressive JPEG, the rows of a 16-bit PNG, the frames of a GIF).
inline constexpr std::size_t MaxDecoderBytes = std::size_t{512} << 20;

// True when a width x height picture is within the bounds above.
constexpr bool PictureSizeAllowed(std::uint64_t width, std::uint64_t height)
{
    return width > 0 && height > 0 && width <= MaxPictureSide && height <= MaxPictureSide &&
           width * height <= MaxDecodedPixels;
}
