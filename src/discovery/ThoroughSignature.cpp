#include "discovery/ThoroughSignature.h"

std::optional<ImageKind> ThoroughSignature(std::span<const std::uint8_t>)
{
    return std::nullopt;
}
