// The language-file reader: format rules, lookups, and the choice of file by LanguageNumber.
#include "platform/TextEncoding.h"
#include "settings/LanguageFiles.h"
#include "settings/RegUnit.h"
#include "support/Files.h"
#include "support/Scratch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

TEST(LanguageFiles, FormatRules)
{
    // Each case parses its own text and looks up Buttons/Find with "Find" as the default. An
    // expected "Find" therefore means no entry was taken: a comment line, an entry before any
    // section, a line without '=', or empty input. In "first equal section wins", the second
    // "[buttons]" matches the first section case-insensitively and is ignored, so its Find never
    // counts.
    const struct {
        const char* Name;
        std::string Text;
        const char* Expected;  // Buttons/Find, default "Find"
    } cases[] = {
        {"byte-order mark before the section", "\xEF\xBB\xBF[Buttons]\nFind=Suchen\n", "Suchen"},
        {"case and blanks", "  [ BUTTONS ]  \r\n\t find   =  Suchen  \r\n", "Suchen"},
        {"empty value", "[Buttons]\nFind=\n", ""},
        {"comment holding =", "[Buttons]\n;Find=Commented\n", "Find"},
        {"comment after blanks", "[Buttons]\n   ; Find=Commented\n", "Find"},
        {"CR line ends", "[Other]\rFind=Wrong\r[Buttons]\rFind=Right\r", "Right"},
        {"entry before any section", "Find=Orphan\n[Buttons]\n", "Find"},
        {"line without =", "[Buttons]\nFind\n", "Find"},
        {"value taken literally", "[Buttons]\nFind=\"a=b\" \\n\n", "\"a=b\" \\n"},
        {"first equal key wins", "[Buttons]\nFind=First\nFIND=Second\n", "First"},
        {"first equal section wins", "[Buttons]\nStop=x\n[buttons]\nFind=Second\n", "Find"},
        {"unclosed bracket is no section", "[Buttons]\n[Other\nFind=Kept\n", "Kept"},
        {"no file content", "", "Find"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Parsing and lookup are chained, so each case checks the format rules and the
        // case-insensitive, blank-trimmed matching on a table of its own.
        EXPECT_EQ(LookUpLanguageText(ParseLanguageText(c.Text), "Buttons", "Find", "Find"), c.Expected);
    }
}

TEST(LanguageFiles, IllFormedUtf8BecomesReplacementCharacters)
{
    // By the expected values, a byte sequence that is overlong, a surrogate or out of range yields
    // one replacement per byte. A sequence that starts well but ends early yields a single
    // replacement, whether it is at the end of the text or before a plain byte.
    const struct {
        std::string Given;
        std::string Expected;
    } cases[] = {
        {"Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x93\xB7 \xEF\xBF\xBD", "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x93\xB7 \xEF\xBF\xBD"},
        {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},            // overlong "/"
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // past U+10FFFF
        {"x\xE2\x82", "x\xEF\xBF\xBD"},                      // cut short: one replacement
        {"\xE2\x82" "A", "\xEF\xBF\xBD" "A"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RepairUtf8(c.Given), c.Expected);
    // The invalid byte inside a value comes back as a replacement character, so text read through
    // ParseLanguageText is repaired as well.
    EXPECT_EQ(LookUpLanguageText(ParseLanguageText("[Buttons]\nFind=B\xFFse\n"), "Buttons", "Find", "Find"),
              "B\xEF\xBF\xBDse");
}

TEST(LanguageFiles, LanguageNumberChoosesTheFile)
{
    const auto home = MakeScratchHome();
    // ProgramFolder points at the scratch home, so LoadLanguageFile reads the six files written
    // here. Each file's Find value is its own name, which shows which file was chosen.
    ProgramFolder = home.string();
    const char* names[] = {"English", "German", "French", "Spanish", "Italian", "Portuguese"};
    for (const char* name : names)
        WriteFileText(home / (std::string(name) + ".ini"), std::string("[Buttons]\nFind=") + name + "\n");

    // Numbers 1 to 6 pick the files in the order of names. Every other number, such as 7, 0 or -1,
    // falls back to English.
    const struct {
        std::int32_t Number;
        const char* Expected;
    } cases[] = {{1, "English"}, {2, "German"}, {3, "French"}, {4, "Spanish"}, {5, "Italian"}, {6, "Portuguese"},
                 {7, "English"}, {0, "English"}, {-1, "English"}};
    for (const auto& c : cases) {
        LanguageNumber = c.Number;
        LoadLanguageFile();
        EXPECT_EQ(ReadLanguageText("Buttons", "Find", "Find"), c.Expected) << "Language " << c.Number;
    }

    // A missing file leaves every text at its English default.
    std::filesystem::remove(home / "German.ini");
    LanguageNumber = 2;
    LoadLanguageFile();
    // With German.ini gone, number 2 loads nothing at all rather than English.ini. LanguageTexts
    // stays empty and every lookup returns its given default.
    EXPECT_TRUE(LanguageTexts.empty());
    EXPECT_EQ(ReadLanguageText("Buttons", "Find", "Find"), "Find");
}

TEST(LanguageFiles, ShippedFilesLoadFromTheProgramFolder)
{
    MakeScratchHome();
    // InitProgramFolders sets ProgramFolder itself here, so these lookups read the files the build
    // ships rather than scratch ones.
    InitProgramFolders();
    LanguageNumber = 2;
    LoadLanguageFile();
    EXPECT_EQ(ReadLanguageText("Buttons", "Find", "Find"), "Suchen");
    LanguageNumber = 1;
    LoadLanguageFile();
    EXPECT_EQ(ReadLanguageText("Warnings", "Important", "?"), "Important!");
}
