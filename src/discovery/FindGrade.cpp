#include "discovery/FindGrade.h"

#include <exception>
#include <type_traits>

namespace {

// The acceptance of the default scan (the picture loads, is not empty, converts at the size of
// the latest-find view), with the decoder's warnings noted for the grade.
struct Decoded {
    bool Accepted = false;
    bool Warned = false;
};

// JPEG: every scan and the markers up to EOI are read too, so that damage in a scan the small
// view does not need still counts. The data decides the same way: libjpeg only warns there.
Decoded DecodeAndNote(JpegPicture& picture, MemoryStream& stream, PixelBitmap& decoded, bool)
{
    if (!picture.LoadFromStream(stream) || picture.Empty() || !picture.ToBitmap(decoded, LatestFindViewSide, true) ||
        decoded.Empty())
        return {};
    return {true, picture.LoadWarned()};
}

// PNG: read row by row, keeping only the rows the views read. Graded by what the decode reached
// (every row, every chunk to IEND with its CRC right), not by libpng's warnings, most of which
// (colour profiles, gamma) lose no pixel.
Decoded DecodeAndNote(PngPicture& picture, MemoryStream& stream, PixelBitmap& decoded, bool shownPictures)
{
    if (!picture.LoadFromStream(stream, shownPictures ? PngKeep::ShownRows : PngKeep::Nothing) || picture.Empty() ||
        !picture.ToBitmap(decoded, LatestFindViewSide) || decoded.Empty())
        return {};
    return {true, !picture.LoadWhole()};
}

// giflib has no warnings: any fault, a short read included, fails the load, and a GIF whose
// blocks do not reach the trailer is turned away before decoding.
Decoded DecodeAndNote(GifPicture& picture, MemoryStream& stream, PixelBitmap& decoded, bool shownPictures)
{
    if (!shownPictures) {
        if (!picture.LoadFromStream(stream, GifKeep::Nothing) || picture.Empty())
            return {};
        SizeOnly(decoded, picture.Width(), picture.Height());
        return {!decoded.Empty(), false};
    }
    if (!picture.LoadFromStream(stream, GifKeep::FirstFrame) || picture.Empty() ||
        !picture.ToBitmap(decoded, LatestFindViewSide) || decoded.Empty())
        return {};
    return {true, false};
}

void Take(MemoryStream& stream, std::span<const std::uint8_t> bytes)
{
    stream.Assign(bytes);
}

void Take(MemoryStream& stream, const PiecedBytes& bytes)
{
    stream.AssignPieces(bytes);
}

// A JPEG loaded from pieces reads them again until it is cleared.
template <typename Picture>
void Release(Picture&)
{
}

void Release(JpegPicture& picture)
{
    picture.Clear();
}

template <typename Picture, typename Bytes>
std::optional<GradedPicture> Grade(Picture& picture, const Bytes& bytes, bool endFound, PixelBitmap& decoded,
                                   bool shownPictures)
{
    MemoryStream stream;
    Take(stream, bytes);
    const Decoded result = DecodeAndNote(picture, stream, decoded, shownPictures);
    const std::int32_t width = picture.Width();
    const std::int32_t height = picture.Height();
    if (stream.Pieced())
        Release(picture);
    // Bytes that could not all be read grade nothing: the decoder saw zeros in their place.
    if (!result.Accepted || stream.Failed())
        return std::nullopt;
    const FindGrade grade = endFound && !result.Warned ? FindGrade::Complete : FindGrade::Damaged;
    return GradedPicture{grade, width, height};
}

template <typename Bytes>
std::optional<GradedPicture> GradeOf(PictureObjects& pictures, ImageKind kind, const Bytes& bytes, bool endFound,
                                     PixelBitmap& decoded, bool shownPictures) noexcept
{
    try {
        switch (kind) {
        case ImageKind::Jpg:
            return Grade(pictures.Jpeg, bytes, endFound, decoded, shownPictures);
        case ImageKind::Gif:
            return Grade(pictures.Gif, bytes, endFound, decoded, shownPictures);
        case ImageKind::Png:
            return Grade(pictures.Png, bytes, endFound, decoded, shownPictures);
        }
    } catch (const std::exception&) {
        // Out of memory on a hostile header drops the candidate, as in the default scan.
        if constexpr (std::is_same_v<Bytes, PiecedBytes>)
            pictures.Jpeg.Clear();
    }
    return std::nullopt;
}

} // namespace

std::string_view GradeName(FindGrade grade)
{
    return grade == FindGrade::Complete ? "complete" : "damaged";
}

std::optional<GradedPicture> GradePicture(PictureObjects& pictures, ImageKind kind, std::span<const std::uint8_t> bytes,
                                          bool endFound, PixelBitmap& decoded, bool shownPictures) noexcept
{
    return GradeOf(pictures, kind, bytes, endFound, decoded, shownPictures);
}

std::optional<GradedPicture> GradePicture(PictureObjects& pictures, ImageKind kind, const PiecedBytes& bytes,
                                          bool endFound, PixelBitmap& decoded, bool shownPictures) noexcept
{
    return GradeOf(pictures, kind, bytes, endFound, decoded, shownPictures);
}
