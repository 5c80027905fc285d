// quillory-cli: the command-line companion. It scans block devices or disk-image files with the
// same core as the desktop program and never writes to the volume it reads.
#include "cli/Commands.h"
#include "settings/LanguageFiles.h"
#include "settings/RegUnit.h"

#include <cstdio>
#include <string_view>
#include <vector>

namespace {

constexpr const char* Usage =
    "usage: quillory-cli drives\n"
    "       quillory-cli probe SOURCE\n"
    "       quillory-cli find SOURCE\n"
    "       quillory-cli restore SOURCE --to DIR [--kind jpg|gif|png]\n";

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::fputs(Usage, stderr);
        return 2;
    }

    // Messages come from the same language file and setting as the desktop program's. The store
    // is only read: under sudo with the user's HOME a store made here would belong to root.
    InitProgramFolders();
    LoadSettings(SettingsWrites::Never);
    LoadLanguageFile();

    const std::string_view command = args.front();
    const std::span<const std::string_view> rest(args.data() + 1, args.size() - 1);
    if (command == "drives")
        return RunDrivesCommand(rest);
    if (command == "probe")
        return RunProbeCommand(rest);
    if (command == "find")
        return RunFindCommand(rest);
    if (command == "restore")
        return RunRestoreCommand(rest);
    std::fputs(Usage, stderr);
    return 2;
}
