#include "discovery/FindSignature.h"

namespace {

// The marks sit at different offsets: "JFI" at 6, "GIF" at 0, "PNG" at 1.
bool HasMark(const std::uint8_t* cluster, std::size_t available, std::size_t at, const char (&mark)[4])
{
    return at + 3 <= available && cluster[at] == static_cast<std::uint8_t>(mark[0])
        && cluster[at + 1] == static_cast<std::uint8_t>(mark[1]) && cluster[at + 2] == static_cast<std::uint8_t>(mark[2]);
}

} // namespace

std::optional<SignatureMatch> FindSignature(const std::uint8_t* buffer, std::size_t length, std::size_t clusterSize)
{
    if (clusterSize == 0 || buffer == nullptr)
        return std::nullopt;

    for (std::size_t position = 0; position < length; position += clusterSize) {
        const std::uint8_t* cluster = buffer + position;
        const std::size_t available = length - position;
        // Most clusters carry none of the three first letters; skip the full compares for them.
        const bool maybe = (available > 6 && cluster[6] == 'J') || cluster[0] == 'G' || (available > 1 && cluster[1] == 'P');
        if (!maybe)
            continue;
        ImageKinds kinds;
        if (HasMark(cluster, available, 6, "JFI"))
            kinds.Add(ImageKind::Jpg);
        if (HasMark(cluster, available, 0, "GIF"))
            kinds.Add(ImageKind::Gif);
        if (HasMark(cluster, available, 1, "PNG"))
            kinds.Add(ImageKind::Png);
        if (!kinds.Empty())
            return SignatureMatch{position, kinds};
    }
    return std::nullopt;
}
