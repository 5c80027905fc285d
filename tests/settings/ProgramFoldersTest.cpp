// The program's folders: where the executable lies, the desktop, and the temporary folder
// cleaned out of TEMP or TMP.
#include "settings/RegUnit.h"
#include "support/Files.h"
#include "support/Scratch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

// Clears all three variables the temporary folder comes from. Each case then sets only its own,
// and the process is left clean at the end.
void ClearTempVariables()
{
    unsetenv("TEMP");
    unsetenv("TMP");
    unsetenv("TMPDIR");
}

} // namespace

TEST(ProgramFolders, ProgramFolderIsTheExecutablesFolder)
{
    MakeScratchHome();
    InitProgramFolders();
    // Compared with the canonical path, so ProgramFolder is expected with links resolved.
    EXPECT_EQ(ProgramFolder, std::filesystem::canonical(QUILLORY_BIN_DIR).string());
    EXPECT_FALSE(ProgramFilesX86);
}

TEST(ProgramFolders, CleanPathText)
{
    setenv("QUILLORY_TEST_ROOT", "/srv/scratch", 1);
    unsetenv("QUILLORY_TEST_UNSET");
    // The cleaning rules these cases show are as follows. Blanks and surrounding quotes are
    // trimmed, and %NAME% is replaced only when the variable is set. A leading "start" word is
    // dropped whatever its case. Text after an .exe path, after a comma or after '|' is dropped, a
    // leading number and comma are removed, and "~" stays as written.
    const struct {
        const char* Given;
        const char* Expected;
    } cases[] = {
        {"/home/ann/.cache/tmp", "/home/ann/.cache/tmp"},
        {"", ""},
        {" \t\r\n", ""},
        {"  /tmp  ", "/tmp"},
        {"\"/var/tmp\"", "/var/tmp"},
        {"%QUILLORY_TEST_ROOT%/tmp", "/srv/scratch/tmp"},
        {"%QUILLORY_TEST_UNSET%/tmp", "%QUILLORY_TEST_UNSET%/tmp"},
        {"%QUILLORY_TEST_UNSET%QUILLORY_TEST_ROOT%", "%QUILLORY_TEST_UNSET/srv/scratch"},
        {"START /var/tmp", "/var/tmp"},
        {"start relative/tmp", "relative/tmp"},
        {"~/tmp", "~/tmp"},
        {"/opt/tool/run.EXE --temp /x", "/opt/tool/run.EXE"},
        {"/opt/tool/lib.dll,3", "/opt/tool/lib.dll"},
        {"1,/usr/share/icons/a.png", "/usr/share/icons/a.png"},
        {"/tmp|,junk", "/tmp"},
    };
    // In "%QUILLORY_TEST_UNSET%QUILLORY_TEST_ROOT%", the first name is unset and stays, but its
    // closing '%' then pairs with the last one. That replaces %QUILLORY_TEST_ROOT%, giving
    // "%QUILLORY_TEST_UNSET" followed by "/srv/scratch".
    for (const auto& c : cases)
        EXPECT_EQ(CleanPathText(c.Given), c.Expected) << "given \"" << c.Given << '"';
}

TEST(ProgramFolders, TempFolderComesFromTempThenTmpThenTmpdir)
{
    const auto home = MakeScratchHome();
    // TEMP outranks TMP, which outranks TMPDIR, and a value that cleans to nothing is skipped, as
    // "  " falls through to TMP. The result is cleaned, %HOME% is expanded, and it ends in exactly
    // one '/'. With none of the three set, it is "/tmp/".
    const struct {
        const char* Temp;  // nullptr: unset
        const char* Tmp;
        const char* Tmpdir;
        std::string Expected;
    } cases[] = {
        {"\"/scratch/t\"", "/other", nullptr, "/scratch/t/"},
        {"/scratch/t/", nullptr, nullptr, "/scratch/t/"},
        {"START /var/tmp", nullptr, nullptr, "/var/tmp/"},
        {"%HOME%/tmp", nullptr, nullptr, home.string() + "/tmp/"},
        {nullptr, "/from/tmp", "/from/tmpdir", "/from/tmp/"},
        {"  ", "/from/tmp", nullptr, "/from/tmp/"},
        {nullptr, nullptr, "/from/tmpdir", "/from/tmpdir/"},
        {nullptr, nullptr, nullptr, "/tmp/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Expected);
        // Cleared before every case, so a variable set by the previous case cannot decide this
        // one.
        ClearTempVariables();
        if (c.Temp)
            setenv("TEMP", c.Temp, 1);
        if (c.Tmp)
            setenv("TMP", c.Tmp, 1);
        if (c.Tmpdir)
            setenv("TMPDIR", c.Tmpdir, 1);
        InitProgramFolders();
        EXPECT_EQ(TempFolder, c.Expected);
    }
    ClearTempVariables();
}

TEST(ProgramFolders, RestoreFolderDefaultsToTheDesktop)
{
    // XDG_DESKTOP_DIR is read from config/user-dirs.dirs. $HOME becomes the home folder, an
    // absolute value is used as is, escaped quotes are undone and a trailing '/' is dropped.
    // Indented lines and comment lines are handled, and a relative value falls back to Desktop.
    const struct {
        const char* UserDirs;  // nullptr: no user-dirs.dirs
        const char* Desktop;   // relative to the home folder unless absolute
    } cases[] = {
        {nullptr, "Desktop"},
        {"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n", "Schreibtisch"},
        {"XDG_DOWNLOAD_DIR=\"$HOME/dl\"\n  XDG_DESKTOP_DIR=\"/data/Bureau\"\n", "/data/Bureau"},
        {"XDG_DESKTOP_DIR=\"$HOME/My \\\"Desk\\\"/\"\n", "My \"Desk\""},
        {"XDG_DESKTOP_DIR=\"relative/desk\"\n", "Desktop"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Desktop);
        const auto home = MakeScratchHome();
        if (c.UserDirs)
            WriteFileText(home / "config" / "user-dirs.dirs", c.UserDirs);
        InitProgramFolders();
        // For "/data/Bureau", home / c.Desktop yields "/data/Bureau" itself, since
        // std::filesystem's / operator replaces the left side when the right side is absolute.
        EXPECT_EQ(RestoreFolder, (home / c.Desktop / "Restored Files").string());
    }
}
