#include "discovery/ThoroughSignature.h"

#include <algorithm>
#include <array>

namespace {

// Codes that may open the first segment after SOI: APP0..APP15, DQT, the SOF codes libjpeg
// decodes (C4 is DHT, C8 and CC are not frames), DHT, COM and DRI.
bool OpensFirstSegment(std::uint8_t code)
{
    if (code >= 0xE0 && code <= 0xEF)
        return true;
    if (code >= 0xC0 && code <= 0xCF)
        return code != 0xC8 && code != 0xCC;  // C4 (DHT) counts, as a segment of its own
    return code == 0xDB || code == 0xFE || code == 0xDD;
}

template <std::size_t N>
bool StartsWith(std::span<const std::uint8_t> bytes, const std::array<std::uint8_t, N>& mark)
{
    return bytes.size() >= N && std::equal(mark.begin(), mark.end(), bytes.begin());
}

} // namespace

std::optional<ImageKind> ThoroughSignature(std::span<const std::uint8_t> bytes)
{
    static constexpr std::array<std::uint8_t, 8> Png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    static constexpr std::array<std::uint8_t, 6> Gif87 = {'G', 'I', 'F', '8', '7', 'a'};
    static constexpr std::array<std::uint8_t, 6> Gif89 = {'G', 'I', 'F', '8', '9', 'a'};

    if (bytes.size() >= 4 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF && OpensFirstSegment(bytes[3]))
        return ImageKind::Jpg;
    if (StartsWith(bytes, Png))
        return ImageKind::Png;
    if (StartsWith(bytes, Gif87) || StartsWith(bytes, Gif89))
        return ImageKind::Gif;
    return std::nullopt;
}
