// The program's folders and the cleaning of a folder path taken from the environment.
#include "settings/RegUnit.h"

#include "platform/ShellFolders.h"
#include "platform/TextEncoding.h"

#include <algorithm>
#include <cstdlib>

namespace {

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string UpperAscii(std::string_view text)
{
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; });
    return upper;
}

} // namespace

std::string ExpandFolderVariables(std::string_view text)
{
    // The Windows form also maps %ProgramFiles%\ and its kin to fixed folders when a 32-bit
    // build runs on 64-bit Windows; ProgramFilesX86 is never true here, so only the plain
    // expansion remains. Linux variable names are case-sensitive, so the match is too.
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t open = text.find('%', at);
        if (open == std::string_view::npos) {
            out.append(text.substr(at));
            break;
        }
        out.append(text.substr(at, open - at));
        const std::size_t close = text.find('%', open + 1);
        if (close == std::string_view::npos) {
            out.append(text.substr(open));
            break;
        }
        const std::string name(text.substr(open + 1, close - open - 1));
        const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
        if (value) {
            out.append(value);
            at = close + 1;
        } else {
            // The closing "%" may open the next reference.
            out.append(text.substr(open, close - open));
            at = close;
        }
    }
    return out;
}

std::string CleanPathText(std::string_view input)
{
    std::string text(TrimBlanks(input));
    if (text.empty())
        return text;

    if (text.find('%') != std::string::npos)
        text = ExpandFolderVariables(text);

    std::erase(text, '"');

    // What stands before the path ("START /tmp") goes. A Windows path is found by its drive
    // letter; here a path that does not start the text starts at a "/" after a blank, so that
    // relative paths such as "~/tmp" stay as they are.
    if (!text.starts_with('/')) {
        const std::size_t path = text.find(" /");
        if (path != std::string::npos)
            text.erase(0, path + 1);
    }
    // A second path after the first has no mark of its own on Linux ("/" separates folders
    // too), so nothing is cut for it.

    // A program name followed by arguments ends at its extension.
    for (const char* extension : {".EXE", ".DLL", ".BAT", ".CMD", ".CPL", ".APL", ".BPL", ".OCX"}) {
        const std::size_t p = UpperAscii(text).find(extension);
        if (p != std::string::npos)
            text.resize(p + 4);
    }

    if (UpperAscii(text.substr(0, 6)) == "START ")
        text.erase(0, 6);

    if (const std::size_t bar = text.find("|,"); bar != std::string::npos)
        text.resize(bar);

    // "index,path" loses the index; "path,index" keeps the path up to a three-letter extension.
    // Positions below count from 1, as the rule was first written.
    if (const std::size_t comma = text.find(','); comma != std::string::npos) {
        const std::size_t r = comma + 1;
        const std::size_t slash = text.find('/');
        if (slash != std::string::npos && r < slash + 1)
            text.erase(0, r);
        const std::size_t dot = text.rfind('.');
        const std::size_t d = dot == std::string::npos ? 0 : dot + 1;
        if (d < r) {
            // Without an extension the Windows rule keeps the drive root "X:\"; the root of a
            // Linux path is its first "/".
            if (d == 0) {
                const std::size_t root = text.find('/');
                text.resize(root == std::string::npos ? 0 : root + 1);
            } else {
                text.resize(std::min(text.size(), d + 3));
            }
        }
    }
    return text;
}

void InitProgramFolders() noexcept
{
    try {
        ProgramFolder = ExecutableFolder();
        ProgramFilesX86 = false;

        std::string desktop = DesktopFolder();
        if (!desktop.ends_with('/'))
            desktop += '/';
        RestoreFolder = desktop + "Restored Files";

        TempFolder = CleanPathText(Environment("TEMP"));
        if (TempFolder.empty())
            TempFolder = CleanPathText(Environment("TMP"));
        // Where Windows would fall back to the root folder, Linux has its own variable and /tmp.
        if (TempFolder.empty())
            TempFolder = std::string(TrimBlanks(Environment("TMPDIR")));
        if (TempFolder.empty())
            TempFolder = "/tmp";
        if (!TempFolder.ends_with('/'))
            TempFolder += '/';
    } catch (...) {
    }
}
