#include "volume/ShortNameLetters.h"

#include <map>
#include <string>

namespace {

constexpr std::size_t BaseBytes = 8;

bool IsDigit(std::uint8_t byte)
{
    return byte >= '0' && byte <= '9';
}

// What two names of one pattern share: the base's length, the extension and the base from its
// second byte up to its running number (or that number's first digit, when nothing else is
// shared). Two names fit exactly when their patterns are equal; nullopt for a name without a
// running number.
std::optional<std::string> Pattern(const ShortNameBytes& name)
{
    std::size_t length = BaseBytes;
    while (length > 0 && name[length - 1] == ' ')
        --length;
    if (length < 3 || !IsDigit(name[length - 1]))
        return std::nullopt;
    std::size_t number = length;
    while (number > 1 && IsDigit(name[number - 1]))
        --number;
    std::string pattern(1, static_cast<char>('0' + length));
    pattern.append(name.begin() + BaseBytes, name.end());
    pattern.append(name.begin() + 1, name.begin() + std::max<std::size_t>(number, 2));
    return pattern;
}

// A pattern's first letter, or none when its names disagree.
struct Letter {
    std::uint8_t Byte = 0;
    bool Agreed = true;
};

} // namespace

std::vector<std::optional<std::uint8_t>> FirstLettersFromNeighbours(std::span<const ShortNameBytes> lost,
                                                                    std::span<const ShortNameBytes> known)
{
    std::vector<std::optional<std::uint8_t>> letters(lost.size());
    if (lost.empty())
        return letters;
    std::map<std::string, Letter> patterns;
    for (const ShortNameBytes& name : known) {
        const std::uint8_t first = name[0];
        if (!(first >= 'A' && first <= 'Z') && !IsDigit(first))
            continue;
        const auto pattern = Pattern(name);
        if (!pattern)
            continue;
        const auto [at, added] = patterns.try_emplace(*pattern, Letter{first, true});
        if (!added && at->second.Byte != first)
            at->second.Agreed = false;
    }
    for (std::size_t i = 0; i < lost.size(); ++i) {
        const auto pattern = Pattern(lost[i]);
        if (!pattern)
            continue;
        const auto at = patterns.find(*pattern);
        if (at != patterns.end() && at->second.Agreed)
            letters[i] = at->second.Byte;
    }
    return letters;
}
