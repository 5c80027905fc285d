// The language a first start takes from the locale, and that a stored Language always wins.
#include "settings/LocaleLanguage.h"
#include "settings/RegUnit.h"
#include "settings/SettingsFiles.h"
#include "support/Files.h"
#include "support/Scratch.h"

#include <gtest/gtest.h>

namespace {

// One row of the locale lookup: the three variables in priority order and the language number
// expected. An empty string is skipped, as an unset variable would be.
struct LocaleCase {
    const char* LcAll;
    const char* LcMessages;
    const char* Lang;
    std::int32_t Expected;
};

} // namespace

TEST(LocaleLanguage, FirstNonEmptyVariableNamesTheLanguage)
{
    // Only the part before '_', '.' or '@' is compared, without regard to case, so "DE_de" gives 2
    // and "dea_XX" gives 1. C, POSIX, English and unknown languages give 1. A non-empty variable
    // that names C still ends the search, so later variables naming German or Italian are not
    // consulted.
    const LocaleCase cases[] = {
        {"", "", "", 1},
        {"", "", "C", 1},
        {"", "", "POSIX", 1},
        {"", "", "C.UTF-8", 1},
        {"", "", "en_GB.UTF-8", 1},
        {"", "", "de_DE.UTF-8", 2},
        {"", "", "de", 2},
        {"", "", "de_AT@euro", 2},
        {"", "", "fr_CA", 3},
        {"", "", "es_ES.utf8", 4},
        {"", "", "it_IT.UTF-8", 5},
        {"", "", "pt_BR.UTF-8", 6},
        {"", "", "pt_PT", 6},
        {"", "", "DE_de", 2},
        // Only the language part counts: no prefix matches.
        {"", "", "dea_XX", 1},
        {"", "", "frr_DE", 1},
        {"", "", "e", 1},
        {"", "", "_DE", 1},
        // LC_ALL over LC_MESSAGES over LANG, an empty one skipped.
        {"fr_FR.UTF-8", "de_DE.UTF-8", "es_ES.UTF-8", 3},
        {"", "de_DE.UTF-8", "es_ES.UTF-8", 2},
        {"C", "de_DE.UTF-8", "es_ES.UTF-8", 1},
        {"", "C.UTF-8", "it_IT.UTF-8", 1},
        {"", "", "it_IT.UTF-8", 5},
    };
    for (const LocaleCase& c : cases)
        EXPECT_EQ(LanguageNumberOfLocale(c.LcAll, c.LcMessages, c.Lang), c.Expected)
            << "LC_ALL=" << c.LcAll << " LC_MESSAGES=" << c.LcMessages << " LANG=" << c.Lang;
}

TEST(LocaleLanguage, FirstStartSeedsTheStoreFromTheLocale)
{
    const auto home = MakeScratchHome();
    setenv("LANG", "en_US.UTF-8", 1);
    // LC_MESSAGES outranks LANG, so pt_BR gives 6, and the first start writes that number into the
    // store as dword 6.
    setenv("LC_MESSAGES", "pt_BR.UTF-8", 1);
    InitProgramFolders();
    LoadSettings();
    EXPECT_EQ(LanguageNumber, 6);
    EXPECT_NE(ReadFileText(RegistryFileIn(home)).find("\"Language\"=dword:00000006\n"), std::string::npos);

    // The seeded value is the user's from now on, whatever the locale says next time.
    setenv("LC_MESSAGES", "de_DE.UTF-8", 1);
    // This load finds Language already stored, so the changed LC_MESSAGES is not consulted.
    LoadSettings();
    EXPECT_EQ(LanguageNumber, 6);
}

TEST(LocaleLanguage, StoredLanguageAlwaysWins)
{
    const struct {
        const char* Stored;
        std::int32_t Expected;
    } cases[] = {{"00000001", 1}, {"00000003", 3}, {"00000007", 7}, {"00000000", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Stored);
        const auto home = MakeScratchHome();
        setenv("LC_ALL", "it_IT.UTF-8", 1);
        WriteFileText(RegistryFileIn(home), SettingsFile(std::string("\"Language\"=dword:") + c.Stored));
        InitProgramFolders();
        LoadSettings();
        EXPECT_EQ(LanguageNumber, c.Expected);
        EXPECT_NE(ReadFileText(RegistryFileIn(home)).find(std::string("\"Language\"=dword:") + c.Stored), std::string::npos);
    }
}

TEST(LocaleLanguage, CommandLineFollowsTheLocaleWithoutWriting)
{
    const auto home = MakeScratchHome();
    setenv("LANG", "es_ES.UTF-8", 1);
    InitProgramFolders();
    // SettingsWrites::Never still takes the locale's language (Spanish gives 4) but creates no
    // store file.
    LoadSettings(SettingsWrites::Never);
    EXPECT_EQ(LanguageNumber, 4);
    EXPECT_FALSE(std::filesystem::exists(RegistryFileIn(home)));
}
