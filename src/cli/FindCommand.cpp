#include "cli/CliScan.h"
#include "cli/Commands.h"
#include "platform/VolumeSession.h"

#include <cstdio>
#include <string>

int RunFindCommand(std::span<const std::string_view> args)
{
    if (args.size() != 1 || args[0].empty() || args[0].starts_with("-")) {
        std::fputs("usage: quillory-cli find SOURCE\n", stderr);
        return 2;
    }
    FoundImages finds{std::string()};
    TerminalScanHost host(finds, true);
    const std::string source(args[0]);
    const VolumeSession session(source);
    if (!PrepareSource(source))
        return 1;
    ScanPreparedVolume(host, finds);
    return 0;
}
