/*
 * Turns language-file bytes into a table of sections and entries and answers lookups from it.
 * LoadLanguageFile reads the whole file named by LanguageNumber from ProgramFolder,
 * ParseLanguageText splits it into lines and builds the table, and ReadLanguageText searches the
 * global LanguageTexts that the load fills. ProgramFolder and LanguageNumber must be set before
 * the load, and each load replaces the whole table.
 */
#include "settings/LanguageFiles.h"

#include "platform/TextEncoding.h"
#include "settings/RegUnit.h"

#include <fstream>
#include <iterator>

namespace {

// Linear search with the first match winning; the parser uses it only to tell whether a section
// name was seen before.
LanguageSection* FindSection(LanguageTable& table, std::string_view name)
{
    for (LanguageSection& section : table)
        if (EqualIgnoringCase(section.Name, name))
            return &section;
    return nullptr;
}

} // namespace

LanguageTable ParseLanguageText(std::string_view bytes)
{
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    const std::string text = RepairUtf8(bytes);

    LanguageTable table;
    // Index of the section being read; none before the first section and inside a repeated one.
    std::size_t current = static_cast<std::size_t>(-1);
    std::size_t start = 0;
    // The test start <= size also reads the text after the last line end. For "a\n" (size 2), the
    // pass at start 2 gives an empty line that is skipped, then start becomes 3 and the loop ends.
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view line = TrimBlanks(std::string_view(text).substr(start, end - start));
        // A CR directly followed by LF is one line end and skips two bytes; a lone CR or LF skips
        // one. For "x\r\ny", end is 1 and start becomes 3.
        start = end + ((end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ? 2 : 1);

        if (line.empty() || line.starts_with(';'))
            continue;
        if (line.size() >= 2 && line.starts_with('[') && line.ends_with(']')) {
            // The name is trimmed inside the brackets, so "[ Menu ]" names Menu. A repeated name
            // sets current to none, so every entry under it is dropped until the next new header.
            const std::string_view name = TrimBlanks(line.substr(1, line.size() - 2));
            if (FindSection(table, name)) {
                current = static_cast<std::size_t>(-1);
            } else {
                current = table.size();
                table.push_back(LanguageSection{std::string(name), {}});
            }
            continue;
        }
        const std::size_t equals = line.find('=');
        // Lines before any section, lines inside a skipped repeated section, and lines without "="
        // are ignored.
        if (current >= table.size() || equals == std::string_view::npos)
            continue;
        const std::string_view key = TrimBlanks(line.substr(0, equals));
        std::vector<LanguageEntry>& entries = table[current].Entries;
        // Each new key is compared with every earlier key of its section, so parsing time grows
        // with the square of a section's size.
        bool known = false;
        for (const LanguageEntry& entry : entries)
            known = known || EqualIgnoringCase(entry.Key, key);
        if (!known)
            entries.push_back(LanguageEntry{std::string(key), std::string(TrimBlanks(line.substr(equals + 1)))});
    }
    return table;
}

std::string LookUpLanguageText(const LanguageTable& table, std::string_view section, std::string_view key,
                               std::string_view englishDefault)
{
    for (const LanguageSection& s : table) {
        if (!EqualIgnoringCase(s.Name, section))
            continue;
        for (const LanguageEntry& entry : s.Entries)
            if (EqualIgnoringCase(entry.Key, key))
                return entry.Value;
        // After parsing, section names are unique, so the first name match is the only one; a
        // missing key falls through to the default.
        break;
    }
    return std::string(englishDefault);
}

std::string LanguageFileName(std::int32_t languageNumber)
{
    switch (languageNumber) {
    case 2:
        return "German.ini";
    case 3:
        return "French.ini";
    case 4:
        return "Spanish.ini";
    case 5:
        return "Italian.ini";
    case 6:
        return "Portuguese.ini";
    default:
        return "English.ini";
    }
}

void LoadLanguageFile()
{
    LanguageTexts.clear();
    // The file is opened in binary mode, so CR LF and the byte-order mark reach the parser
    // unchanged, and the parser handles both.
    std::ifstream in(ProgramFolder + "/" + LanguageFileName(LanguageNumber), std::ios::binary);
    if (!in)
        return;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A read error returns with the table already cleared above, so every lookup gives its English
    // default.
    if (in.bad())
        return;
    LanguageTexts = ParseLanguageText(bytes);
}

std::string ReadLanguageText(std::string_view section, std::string_view key, std::string_view englishDefault)
{
    return LookUpLanguageText(LanguageTexts, section, key, englishDefault);
}
