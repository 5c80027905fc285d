#include "discovery/PictureEnd.h"

PictureEnd FindPictureEnd(ImageKind, std::span<const std::uint8_t>)
{
    return {};
}
