// Grading a thorough find: does it decode, and is it whole or damaged.
#pragma once

#include "discovery/FoundImages.h"
#include "discovery/ImageKind.h"
#include "discovery/ThoroughRecord.h"
#include "imaging/PiecedBytes.h"
#include "imaging/PixelBitmap.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// "complete" / "damaged", as quillory-cli prints them.
std::string_view GradeName(FindGrade grade);

struct GradedPicture {
    FindGrade Grade;
    std::int32_t Width;
    std::int32_t Height;
};

// Decodes the picture of kind in bytes (already cut at its end when the end was found) with the
// picture class of its kind, as the default acceptance does (same accept/reject), and grades it:
// Complete when endFound and the decode reached the picture's end without missing data: a JPEG
// without a libjpeg warning of corrupt or missing data (JpegPicture::LoadWarned), a PNG with
// every row and every chunk to IEND with its CRC right (PngPicture::LoadWhole; libpng's warnings
// about colour profiles and the like do not count), a GIF that loads at all. Damaged when it
// decodes otherwise or endFound is false. nullopt when it does not decode.
// Fills decoded (scaled as the default scan scales, for views and thumbnails; without
// shownPictures a PNG or GIF gives only its size, as DecodeCandidate does) and reports the
// picture's own width and height.
std::optional<GradedPicture> GradePicture(PictureObjects& pictures, ImageKind kind,
    std::span<const std::uint8_t> bytes, bool endFound, PixelBitmap& decoded, bool shownPictures = true) noexcept;

// The same grading of bytes read piece by piece, never held whole: nullopt too when a piece
// cannot be read.
std::optional<GradedPicture> GradePicture(PictureObjects& pictures, ImageKind kind, const PiecedBytes& bytes,
    bool endFound, PixelBitmap& decoded, bool shownPictures = true) noexcept;
