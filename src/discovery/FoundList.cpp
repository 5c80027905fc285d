/*
 * Keeps the finds in memory in ini form. FoundValueNumber parses cluster values, a FindList.txt is
 * loaded through the language files' parser, and finds are appended by section. Lookups go through
 * sections and entries in order and match names ignoring case, so the first of two equal names
 * wins. FindMutable reuses Find, so reads and appends share one match rule. New sections always go
 * at the end, both when loaded and when appended.
 */
#include "discovery/FoundList.h"

#include "platform/TextEncoding.h"
#include "settings/LanguageFiles.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <utility>

std::int64_t FoundValueNumber(std::string_view digits)
{
    // A '+' is dropped only before a non-minus. "+-5" keeps it, and from_chars, which takes no
    // '+', fails on it, so the result is 0.
    if (digits.size() > 1 && digits.front() == '+' && digits[1] != '-')
        digits.remove_prefix(1);
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // Empty text, trailing characters or a number beyond 64 bits all give 0.
    if (error != std::errc{} || end != digits.data() + digits.size())
        return 0;
    constexpr std::int64_t Wrap32 = std::int64_t{1} << 32;
    // Negative values of 32 bits wrap: "-1" gives 4294967295 and "-2147483648" gives 2147483648,
    // while "-2147483649" gives 0.
    if (number < 0)
        return number >= -(Wrap32 / 2) ? number + Wrap32 : 0;
    return number;
}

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
    // FindList.txt has the language files' ini form, so it shares their parser.
    for (LanguageSection& parsed : ParseLanguageText(text)) {
        if (Find(parsed.Name))
            continue;
        Section section{std::move(parsed.Name), {}};
        section.Entries.reserve(parsed.Entries.size());
        for (LanguageEntry& entry : parsed.Entries)
            section.Entries.push_back(Entry{std::move(entry.Key), std::move(entry.Value), nullptr});
        sections_.push_back(std::move(section));
    }
}

const FoundList::Entry& FoundList::Append(std::string_view section, std::string_view key, std::string_view value,
                                          std::shared_ptr<const ThoroughRecord> thorough)
{
    Section* target = FindMutable(section);
    if (!target) {
        sections_.push_back(Section{std::string(section), {}});
        target = &sections_.back();
    }
    target->Entries.push_back(Entry{std::string(key), std::string(value), std::move(thorough)});
    // The reference stays valid until Entries next grows, by another Append to this section, or
    // until Clear.
    return target->Entries.back();
}

const FoundList::Entry* FoundList::FindEntry(std::string_view section, std::string_view key) const
{
    const Section* found = Find(section);
    if (!found)
        return nullptr;
    for (const Entry& entry : found->Entries)
        if (EqualIgnoringCase(entry.Key, key))
            return &entry;
    return nullptr;
}

std::int64_t FoundList::ReadInteger(std::string_view section, std::string_view key) const
{
    const Entry* entry = FindEntry(section, key);
    return entry ? FoundValueNumber(entry->Value) : 0;
}

const FoundList::Section* FoundList::Find(std::string_view section) const
{
    for (const Section& candidate : sections_)
        if (EqualIgnoringCase(candidate.Name, section))
            return &candidate;
    return nullptr;
}

FoundList::Section* FoundList::FindMutable(std::string_view section)
{
    return const_cast<Section*>(std::as_const(*this).Find(section));
}
