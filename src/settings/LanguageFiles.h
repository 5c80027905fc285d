// The words of the user interface, looked up by section and key in the language file chosen by
// the Language setting, with the English default given at the place of use.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct LanguageEntry {
    std::string Key;
    std::string Value;
};

struct LanguageSection {
    std::string Name;
    std::vector<LanguageEntry> Entries;
};

// A parsed language file: its sections in file order.
using LanguageTable = std::vector<LanguageSection>;

// The texts of the language file in use; empty until LoadLanguageFile, and when no file exists.
inline LanguageTable LanguageTexts;

// Parses a language file, or any ini text of its form (FindList.txt): UTF-8 (ill-formed bytes
// become U+FFFD), an optional byte-order mark, lines ending in CR LF, LF or CR, each trimmed of
// blanks and control characters. Empty lines and lines starting with ";" are skipped; "[Name]"
// opens a section; "key=value" inside a section is an entry, both sides trimmed, the value taken
// literally. Of two sections with the same name (ignoring ASCII case) the first is kept and the
// second skipped whole; of two equal keys in a section the first wins. Never fails.
LanguageTable ParseLanguageText(std::string_view text);

// The value of section/key (both matched ignoring ASCII case), or englishDefault when either is
// absent. A key present with an empty value gives "".
std::string LookUpLanguageText(const LanguageTable& table, std::string_view section, std::string_view key,
                               std::string_view englishDefault);

// "English.ini" for 1, then German, French, Spanish, Italian, Portuguese for 2 to 6; any other
// number gives "English.ini".
std::string LanguageFileName(std::int32_t languageNumber);

// Loads ProgramFolder + "/" + LanguageFileName(LanguageNumber) into LanguageTexts. A missing or
// unreadable file leaves LanguageTexts empty, so every lookup gives its English default.
void LoadLanguageFile();

// LookUpLanguageText on LanguageTexts.
std::string ReadLanguageText(std::string_view section, std::string_view key, std::string_view englishDefault);
