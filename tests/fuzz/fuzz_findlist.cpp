// Fuzzes the FindList.txt reader. Beyond not crashing: every key and value it keeps is trimmed
// and on one line, every section can be found again, and a key whose (first) value is "0" reads 0.
#include "discovery/FoundList.h"

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

namespace {

std::string Lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

bool OneTrimmedLine(std::string_view text)
{
    if (text.find('\n') != std::string_view::npos)
        return false;
    constexpr std::string_view blanks = " \t\r\v\f";
    return text.empty() || (blanks.find(text.front()) == std::string_view::npos && blanks.find(text.back()) == std::string_view::npos);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FoundList list;
    list.LoadText(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const FoundList::Section& section : list.Sections()) {
        if (!OneTrimmedLine(section.Name) || list.Find(section.Name) == nullptr)
            std::abort();
        std::set<std::string> seen;
        for (const FoundList::Entry& entry : section.Entries) {
            if (!OneTrimmedLine(entry.Key) || !OneTrimmedLine(entry.Value))
                std::abort();
            // Of two keys or sections of one name, ignoring case, the first counts.
            const bool first = seen.insert(Lower(entry.Key)).second;
            if (first && list.Find(section.Name) == &section && entry.Value == "0" && list.ReadInteger(section.Name, entry.Key) != 0)
                std::abort();
        }
    }
    list.Clear();
    if (!list.Sections().empty())
        std::abort();
    return 0;
}
