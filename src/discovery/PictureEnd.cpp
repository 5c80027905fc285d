/*
 * Chooses the structure walk that matches the picture kind and turns the framing it returns into a
 * PictureEnd. Both FindPictureEnd overloads share one template, so contiguous and pieced bytes get
 * the same walk.
 */
#include "discovery/PictureEnd.h"

#include "imaging/PictureStructure.h"

namespace {

template <typename Bytes>
PictureEnd PictureEndOf(ImageKind kind, const Bytes& bytes)
{
    Framing framing;
    switch (kind) {
    case ImageKind::Jpg:
        framing = WalkJpegMarkers(bytes);
        break;
    case ImageKind::Png:
        framing = WalkPngChunks(bytes);
        break;
    case ImageKind::Gif:
        framing = WalkGifBlocks(bytes);
        break;
    }
    switch (framing.State) {
    case FramingState::Whole:
        return {PictureEndState::Found, framing.End, framing.Reached};
    case FramingState::Short:
        return {PictureEndState::NeedMore, 0, framing.Reached};
    case FramingState::Broken:
        break;
    }
    // Broken framing reaches this shared return. Reached is passed on in every outcome, so callers
    // learn how far the walk read.
    return {PictureEndState::Broken, 0, framing.Reached};
}

} // namespace

PictureEnd FindPictureEnd(ImageKind kind, std::span<const std::uint8_t> bytes)
{
    return PictureEndOf(kind, bytes);
}

PictureEnd FindPictureEnd(ImageKind kind, const PiecedBytes& bytes)
{
    return PictureEndOf(kind, bytes);
}
