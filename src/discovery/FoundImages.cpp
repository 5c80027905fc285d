#include "discovery/FoundImages.h"

#include <charconv>
#include <exception>

namespace {

// Decodes one kind from the stream into decoded. Each picture class reports failure by its
// result; an exception (out of memory on a hostile header) drops the candidate too.
template <typename Picture>
bool DecodeInto(Picture& picture, MemoryStream& stream, PixelBitmap& decoded)
{
    return picture.LoadFromStream(stream) && !picture.Empty()
        && picture.ToBitmap(decoded, LatestFindViewSide) && !decoded.Empty();
}

// A GIF keeps the pixels of its first frame only, for the views; where no picture is shown, none,
// and its bitmap is only its size.
bool DecodeInto(GifPicture& picture, MemoryStream& stream, PixelBitmap& decoded, bool shownPictures)
{
    if (shownPictures)
        return picture.LoadFromStream(stream, GifKeep::FirstFrame) && !picture.Empty()
            && picture.ToBitmap(decoded, LatestFindViewSide) && !decoded.Empty();
    if (!picture.LoadFromStream(stream, GifKeep::Nothing) || picture.Empty())
        return false;
    SizeOnly(decoded, picture.Width(), picture.Height());
    return !decoded.Empty();
}

// A PNG is read row by row, keeping only what is shown of it.
bool DecodeInto(PngPicture& picture, MemoryStream& stream, PixelBitmap& decoded, bool shownPictures)
{
    return picture.LoadFromStream(stream, shownPictures ? PngKeep::ShownRows : PngKeep::Nothing) && !picture.Empty()
        && picture.ToBitmap(decoded, LatestFindViewSide) && !decoded.Empty();
}

std::string DecimalText(FoundCluster cluster)
{
    char text[16];
    const auto result = std::to_chars(text, text + sizeof text, cluster);
    return std::string(text, result.ptr);
}

} // namespace

std::string FindKey(ImageKind kind, std::int32_t number)
{
    std::string key = "Image ";
    key += DecimalText(number);
    key += KeySuffix(kind);
    return key;
}

FoundImages::FoundImages(const std::string& findListPath, FoundView* view)
    : view_(view), list_(findListPath)
{
}

std::int32_t FoundImages::TotalCount() const
{
    return counts_[0] + counts_[1] + counts_[2];
}

bool DecodeCandidate(PictureObjects& pictures, ImageKinds kinds, MemoryStream& stream, PixelBitmap& decoded,
                     bool shownPictures) noexcept
{
    if (kinds.Empty())
        return false;
    try {
        if (kinds.Has(ImageKind::Jpg) && !DecodeInto(pictures.Jpeg, stream, decoded))
            return false;
        if (kinds.Has(ImageKind::Gif) && !DecodeInto(pictures.Gif, stream, decoded, shownPictures))
            return false;
        if (kinds.Has(ImageKind::Png) && !DecodeInto(pictures.Png, stream, decoded, shownPictures))
            return false;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool FoundImages::AddFoundImage(ImageKinds kinds, MemoryStream& stream, FoundCluster cluster) noexcept
{
    if (!DecodeCandidate(pictures_, kinds, stream, decoded_, ShowsPictures()))
        return false;
    RecordFind(kinds, decoded_, cluster);
    return true;
}

void FoundImages::RecordFind(ImageKinds kinds, const PixelBitmap& decoded, FoundCluster cluster,
                             std::shared_ptr<const ThoroughRecord> thorough) noexcept
{
    try {
        FillWhite(thumbnail_, ThumbnailSide, ThumbnailSide);
        const std::string value = DecimalText(cluster);
        for (ImageKind kind : AllImageKinds) {
            if (!kinds.Has(kind))
                continue;
            std::int32_t& count = counts_[static_cast<int>(kind)];
            ++count;
            if (view_) {
                view_->ShowLatestFind(kind, decoded);
                view_->ShowCount(kind, count);
            }
            StretchDraw(decoded, thumbnail_);
            if (view_)
                view_->AddThumbnail(kind, thumbnail_);
            key_ = FindKey(kind, count);
            const FoundEntry& entry = list_.Append(SectionName(kind), key_, value, thorough);
            if (view_)
                view_->FindRecorded(kind, entry, cluster, decoded);
        }
        if (view_)
            view_->ShowSummary(TotalCount());
    } catch (const std::exception&) {
        // Out of memory while recording: the counters may run ahead of the list, but the scan
        // goes on; nothing better can be done without memory.
    }
}

void FoundImages::Reset()
{
    list_.Clear();
    counts_ = {};
    decoded_ = PixelBitmap{};
    if (view_)
        view_->ResultsEmptied();
}
