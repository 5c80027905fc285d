/*
 * Keeps thorough finds in one list per kind, indexed by the kind's integer value, in the order
 * they were added, and looks them up by number or by a key "Image <number><suffix>".
 */
#include "discovery/ThoroughFinds.h"

#include <charconv>

void ThoroughFinds::Clear()
{
    for (auto& finds : byKind_)
        finds.clear();
}

void ThoroughFinds::Add(ThoroughFind find)
{
    // Find's quick path holds only while each kind's finds arrive numbered 1, 2, 3 in turn.
    byKind_[static_cast<int>(find.Kind)].push_back(std::move(find));
}

const ThoroughFind* ThoroughFinds::Find(ImageKind kind, std::int32_t number) const
{
    // Numbers are dense from the first of the scan, so the n-th is nearly always at n - 1.
    const auto& finds = OfKind(kind);
    // Number 5 is first looked for at index 4; when a gap moved it, the whole list is searched,
    // and null means none.
    if (number >= 1 && static_cast<std::size_t>(number) <= finds.size() && finds[number - 1].Number == number)
        return &finds[number - 1];
    for (const ThoroughFind& find : finds)
        if (find.Number == number)
            return &find;
    return nullptr;
}

const ThoroughFind* ThoroughFinds::FindByKey(ImageKind kind, std::string_view key) const
{
    constexpr std::string_view prefix = "Image ";
    const std::string_view suffix = KeySuffix(kind);
    // At least one character must lie between prefix and suffix, so digits is never empty below.
    if (!key.starts_with(prefix) || !key.ends_with(suffix) || key.size() <= prefix.size() + suffix.size())
        return nullptr;
    const std::string_view digits = key.substr(prefix.size(), key.size() - prefix.size() - suffix.size());
    // Keys are written without leading zeros; "Image 01.jpg" is no key.
    if (digits.front() == '0')
        return nullptr;
    std::int32_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // Trailing non-digits or a number too large for int32 make no key.
    if (error != std::errc() || end != digits.data() + digits.size())
        return nullptr;
    return Find(kind, number);
}

std::size_t ThoroughFinds::Count() const
{
    // Only the first three kinds' lists are counted.
    return byKind_[0].size() + byKind_[1].size() + byKind_[2].size();
}

std::string ThoroughKey(const ThoroughFind& find)
{
    return FindKey(find.Kind, find.Number);
}
