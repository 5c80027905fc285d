#include "discovery/FoundList.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <utility>

namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

std::string_view Trim(std::string_view text)
{
    constexpr std::string_view blanks = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

} // namespace

FoundList::FoundList(const std::string& path)
{
    // A file left beside the program is a convenience, never a reason to fail start-up.
    try {
        std::ifstream file(path, std::ios::binary);
        if (!file)
            return;
        const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        LoadText(text);
    } catch (const std::exception&) {
        // Keeps whatever was read before the failure.
    }
}

void FoundList::LoadText(std::string_view text)
{
    Section* current = nullptr;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = Trim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);

        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;
        if (line.front() == '[') {
            const auto close = line.find(']');
            if (close == std::string_view::npos) {
                current = nullptr;
                continue;
            }
            const std::string_view name = Trim(line.substr(1, close - 1));
            current = FindMutable(name);
            if (!current) {
                sections_.push_back(Section{std::string(name), {}});
                current = &sections_.back();
            }
            continue;
        }
        const auto equals = line.find('=');
        if (!current || equals == std::string_view::npos)
            continue;
        current->Entries.push_back(Entry{std::string(Trim(line.substr(0, equals))),
                                         std::string(Trim(line.substr(equals + 1)))});
    }
}

void FoundList::Append(std::string_view section, std::string_view key, std::string_view value)
{
    Section* target = FindMutable(section);
    if (!target) {
        sections_.push_back(Section{std::string(section), {}});
        target = &sections_.back();
    }
    target->Entries.push_back(Entry{std::string(key), std::string(value)});
}

std::int32_t FoundList::ReadInteger(std::string_view section, std::string_view key) const
{
    const Section* found = Find(section);
    if (!found)
        return 0;
    for (const Entry& entry : found->Entries) {
        if (!SameIgnoringCase(entry.Key, key))
            continue;
        std::string_view digits = entry.Value;
        if (digits.size() > 1 && digits.front() == '+' && digits[1] != '-')
            digits.remove_prefix(1);
        std::int32_t number = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        if (error != std::errc{} || end != digits.data() + digits.size())
            return 0;
        return number;
    }
    return 0;
}

const FoundList::Section* FoundList::Find(std::string_view section) const
{
    for (const Section& candidate : sections_)
        if (SameIgnoringCase(candidate.Name, section))
            return &candidate;
    return nullptr;
}

FoundList::Section* FoundList::FindMutable(std::string_view section)
{
    return const_cast<Section*>(std::as_const(*this).Find(section));
}
