// The shipped language files against the program: every text the code looks up exists in every
// language, and the English file says exactly what the code's built-in defaults say.
#include "platform/TextEncoding.h"
#include "settings/LanguageFiles.h"
#include "support/Files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <set>

namespace {

// One user-interface text: the section and key the language files use, and the English wording
// that both English.ini and the code's built-in default must match.
struct Text {
    std::string Section, Key, English;
};

// Every text of the user interface, with its English words.
const std::vector<Text> TextTable = {
    {"Buttons", "Options", "Options"},
    {"Buttons", "Help", "Help"},
    {"About", "About", "About"},
    {"Buttons", "Minimize", "Minimize"},
    {"Buttons", "Close", "Close"},
    {"Drive", "Message1", "Select a drive"},
    {"Process", "JPGFound", "JPG files found"},
    {"Process", "GIFFound", "GIF files found"},
    {"Process", "PNGFound", "PNG files found"},
    {"MenuItems", "ViewAll", "View all"},
    {"Process", "Summary", "Summary"},
    {"Process", "NoJPG", "No JPG pictures found"},
    {"Process", "NoGIF", "No GIF pictures found"},
    {"Process", "NoPNG", "No PNG pictures found"},
    {"Vantrel", "Message1", "Want more performance?"},
    {"Vantrel", "Message2", "Try Vantrel!"},
    {"Buttons", "Preview", "Preview"},
    {"Buttons", "Restore", "Restore"},
    {"MenuItems", "CheckAll", "Select all"},
    {"MenuItems", "UnCheckAll", "Deselect all"},
    {"Buttons", "Find", "Find"},
    {"Buttons", "Stop", "Stop"},
    {"Process", "Message2", "Are you sure you wish to cancel this operation?"},
    {"Drive", "Message3", "Drive not found!"},
    {"Drive", "Message5", "The software supports only FAT and NTFS file systems!"},
    {"Drive", "Message7", "Error reading boot sector (FAT)!"},
    {"Drive", "Message8", "Error reading boot sector (NTFS)!"},
    {"Drive", "Message9", "The volume is too large to be scanned!"},
    {"Drive", "Message10", "The drive cannot be read: reading a device needs root or membership of its group (usually disk)!"},
    {"Drive", "Message11",
     "You were not allowed to read this drive. Try again and enter your password when asked, or ask your "
     "administrator for access."},
    {"Drive", "Message12",
     "You may not read this drive, and udisks2, which grants access, is not running. Install or start udisks2, then "
     "try again."},
    {"Drive", "Message13", "Run it as root:"},
    {"Drive", "Message14", "Or join the drive's group, log in again and run it as yourself:"},
    {"Drive", "Message15", "The source is a folder, not a volume! Name a block device such as /dev/sdb1 or a disk-image file."},
    {"Drive", "Message16",
     "The source is a pipe (FIFO): a volume is read at any place, which a pipe cannot do! Name a block device or a "
     "disk-image file."},
    {"Drive", "Message17",
     "The source is a character device, not a block device holding a volume! Name a block device such as /dev/sdb1 or "
     "a disk-image file."},
    {"Drive", "Message18", "The source is neither a block device nor a disk-image file!"},
    {"Drive", "Message19", "The disk-image file cannot be read: you have no permission to read it!"},
    {"Drive", "Message20", "No source given: SOURCE is empty! Name a block device such as /dev/sdb1 or a disk-image file."},
    {"Drive", "Message21",
     "The disk-image file is empty: it holds no volume! Name a block device such as /dev/sdb1 or a disk-image file."},
    {"Drive", "Message22", "Error reading boot sector (exFAT)!"},
    {"Process", "Message3", "Interrupted: the run did not finish!"},
    {"Process", "Message4", "The output cannot be written!"},
    {"File", "Message5", "Restore selected files?"},
    {"File", "Message8", "Folder to save restored files does not exist!"},
    {"File", "Message9", "file(s) restored!"},
    {"File", "Message10", "file(s) could not be written!"},
    {"File", "Message11", "The folder for restored files lies on the volume being scanned!"},
    {"File", "Message12",
     "The restore folder is on the scanned drive: writing there can overwrite pictures not yet recovered. Choose a "
     "folder on another drive. Restore anyway?"},
    {"File", "Message13", "The preview was not written: the temporary folder is shared, and your private folder in it is not safe:"},
    {"File", "Message14", "The path for restored files names a file, not a folder!"},
    {"File", "Message15", "file(s) no longer decode from the volume and were not written!"},
    {"File", "Message16", "file(s) not written: the restore was stopped!"},
    {"Messages", "HelpNotFound", "Help file not found!"},
    {"Messages", "NoApplication", "No application on this computer opens this file:"},
    {"Messages", "Information", "Information"},
    {"Messages", "Confirmation", "Confirmation"},
    {"Buttons", "Yes", "Yes"},
    {"Buttons", "No", "No"},
    {"Warnings", "Important", "Important!"},
    {"Warnings", "Message3",
     "Some files may be damaged or rewritten. Their restoration may be impossible for technical reasons. There is no "
     "100 percent guarantee for the restoration of data. Thank you for your understanding!"},
    {"Warnings", "Message4", "Do not show this window again"},
    {"Buttons", "Continue", "Continue"},
    {"Options", "SelectFolder", "Select folder to save restored files"},
    {"Options", "Thorough", "Thorough search"},
    {"Options", "ThoroughHint",
     "Slower: also finds camera photos, follows every picture to its end and keeps the names the file system still "
     "holds"},
    {"Options", "ThoroughNote", "Slower: finds camera photos, whole pictures and original names"},
    {"Buttons", "Save", "Save"},
    {"About", "Version", "Version"},
    {"About", "Website", "Website"},
    {"About", "Support", "Support"},
    {"About", "License", "License agreement"},
    {"About", "Policy", "Privacy policy"},
};

// Each name is a file LanguageFolder()/<name>.ini; English also serves as the reference the code's
// defaults are compared with.
const char* const Languages[] = {"English", "German", "French", "Spanish", "Italian", "Portuguese"};

std::filesystem::path LanguageFolder()
{
    // Built from QUILLORY_SOURCE_DIR, so the files checked are the ones in the source tree under
    // src/shell/languages.
    return std::filesystem::path(QUILLORY_SOURCE_DIR) / "src" / "shell" / "languages";
}

std::optional<std::string> Lookup(const LanguageTable& table, const std::string& section, const std::string& key)
{
    // A sentinel that no file holds tells a missing entry from an empty one.
    const std::string missing = "\x01missing";
    // Returns nullopt only when the key is absent; an entry present with an empty value comes back
    // as an empty string, which the whole-table test then rejects.
    std::string value = LookUpLanguageText(table, section, key, missing);
    if (value == missing)
        return std::nullopt;
    return value;
}

// One or more adjacent C++ string literals at text[at], unescaped.
std::optional<std::string> TakeLiterals(const std::string& text, std::size_t& at)
{
    const auto skipBlanks = [&] {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
            ++at;
    };
    std::optional<std::string> out;
    // Each pass takes one quoted literal and blanks after it; adjacent literals separated only by
    // whitespace are joined, as the compiler joins them, and the loop stops at the first character
    // that is not a quote.
    for (skipBlanks(); at < text.size() && text[at] == '"'; skipBlanks()) {
        std::string literal;
        for (++at; at < text.size() && text[at] != '"'; ++at) {
            if (text[at] == '\\' && at + 1 < text.size()) {
                ++at;
                literal += text[at] == 'n' ? '\n' : text[at];
            } else {
                literal += text[at];
            }
        }
        // Steps past the closing quote; if the text ended inside the literal, at goes one past the
        // end, and the at < text.size() tests in skipBlanks and in the loop both stop on that.
        ++at;
        // out is set as soon as any literal is read, even "", so an empty default still counts as
        // an argument; nullopt means no literal started at this position.
        out = out.value_or("") + literal;
    }
    return out;
}

// Every ReadLanguageText("Section", "Key", "Default") call under src/, with where it stands.
std::vector<std::pair<Text, std::string>> LookupsInTheCode()
{
    std::vector<std::pair<Text, std::string>> found;
    const std::string call = "ReadLanguageText";
    // Walks all of src recursively and reads only regular .cpp and .h files.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::filesystem::path(QUILLORY_SOURCE_DIR) / "src")) {
        const auto extension = entry.path().extension();
        if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h"))
            continue;
        const std::string text = ReadFileText(entry.path());
        // Each search resumes one character past the last hit, so every occurrence is examined,
        // declarations as well as calls; one not followed, after blanks, by an opening parenthesis
        // is skipped.
        for (std::size_t at = text.find(call); at != std::string::npos; at = text.find(call, at + 1)) {
            std::size_t p = at + call.size();
            while (p < text.size() && std::isspace(static_cast<unsigned char>(text[p])))
                ++p;
            if (p >= text.size() || text[p] != '(')
                continue;
            ++p;
            std::vector<std::string> args;
            // At most three arguments; after each literal, blanks and one comma are skipped, and
            // the first argument that is not a plain literal stops the loop, leaving that call
            // out.
            for (int i = 0; i < 3; ++i) {
                auto literal = TakeLiterals(text, p);
                if (!literal)
                    break;
                args.push_back(*literal);
                while (p < text.size() && std::isspace(static_cast<unsigned char>(text[p])))
                    ++p;
                if (p < text.size() && text[p] == ',')
                    ++p;
            }
            // Only calls with three literal arguments are recorded; the line is the number of
            // newlines before the match plus one, so a match on the third line of a file has two
            // before it and reports 3.
            if (args.size() == 3) {
                const auto line = std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n') + 1;
                found.push_back({{args[0], args[1], args[2]}, entry.path().filename().string() + ":" + std::to_string(line)});
            }
        }
    }
    return found;
}

} // namespace

TEST(LanguageData, EveryFileHoldsTheWholeTableAndNothingElse)
{
    // The English file must hold every table text with exactly its English words.
    const LanguageTable english = ParseLanguageText(ReadFileText(LanguageFolder() / "English.ini"));
    for (const Text& text : TextTable)
        EXPECT_EQ(Lookup(english, text.Section, text.Key), text.English) << text.Section << "/" << text.Key;

    for (const char* language : Languages) {
        SCOPED_TRACE(language);
        const std::string raw = ReadFileText(LanguageFolder() / (std::string(language) + ".ini"));
        // RepairUtf8 returning the text unchanged is taken to mean the file is already valid
        // UTF-8.
        EXPECT_EQ(RepairUtf8(raw), raw) << "not UTF-8";
        const LanguageTable table = ParseLanguageText(raw);

        std::size_t entries = 0;
        for (const LanguageSection& section : table)
            entries += section.Entries.size();
        // Every table key is also required to be present below, so an equal total leaves no room
        // for an extra or repeated entry.
        EXPECT_EQ(entries, TextTable.size()) << "an entry too many, or one repeated";
        for (const Text& text : TextTable) {
            const auto value = Lookup(table, text.Section, text.Key);
            EXPECT_TRUE(value && !value->empty()) << text.Section << "/" << text.Key;
        }
        // Compares the translated words, so a language giving Stop the same text as Find or as
        // Restore fails here.
        const auto stop = Lookup(table, "Buttons", "Stop");
        EXPECT_NE(stop, Lookup(table, "Buttons", "Find")) << "Find would read as Stop";
        EXPECT_NE(stop, Lookup(table, "Buttons", "Restore")) << "Restore would read as Stop";

        // Every line is of a form the reader takes; nothing is dropped unnoticed.
        std::istringstream lines(raw);
        for (std::string line; std::getline(lines, line);) {
            const std::string_view t = TrimBlanks(line);
            // Accepts blank lines, lines starting with ;, [section] headers and lines with an
            // equals sign; any other shape fails with the offending line printed.
            EXPECT_TRUE(t.empty() || t.starts_with(';') || (t.starts_with('[') && t.ends_with(']')) ||
                        t.find('=') != std::string_view::npos)
                << line;
        }
    }
}

TEST(LanguageData, EveryLookupInTheCodeIsInEveryFileWithTheEnglishDefault)
{
    std::map<std::string, LanguageTable> tables;
    // All six tables are parsed once up front, keyed by language name, so every lookup below is
    // checked against each without re-reading the files.
    for (const char* language : Languages)
        tables[language] = ParseLanguageText(ReadFileText(LanguageFolder() / (std::string(language) + ".ini")));

    const auto lookups = LookupsInTheCode();
    std::set<std::pair<std::string, std::string>> keys;
    for (const auto& [text, where] : lookups) {
        // Labels each failure with the file name and line of the call it came from.
        SCOPED_TRACE(where);
        keys.insert({text.Section, text.Key});
        // The default written in the code must equal the English file's wording, so the two cannot
        // drift apart.
        EXPECT_EQ(Lookup(tables["English"], text.Section, text.Key), text.English)
            << text.Section << "/" << text.Key << ": the default differs from English.ini";
        for (const char* language : Languages)
            EXPECT_TRUE(Lookup(tables[language], text.Section, text.Key))
                << text.Section << "/" << text.Key << " is missing from " << language << ".ini";
    }
    // The set keeps one entry per section and key, so a text looked up in several places is
    // counted once and the second number can be smaller than the first.
    std::cout << lookups.size() << " lookups of " << keys.size() << " texts found in the code\n";
}
