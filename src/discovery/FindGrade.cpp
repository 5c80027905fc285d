#include "discovery/FindGrade.h"

std::string_view GradeName(FindGrade grade)
{
    return grade == FindGrade::Complete ? "complete" : "damaged";
}

std::optional<GradedPicture> GradePicture(PictureObjects&, ImageKind, std::span<const std::uint8_t>, bool,
                                          PixelBitmap&) noexcept
{
    return std::nullopt;
}
