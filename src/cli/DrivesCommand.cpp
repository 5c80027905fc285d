// quillory-cli drives: the drive list of the desktop program, one entry a line.
#include "cli/Commands.h"
#include "cli/UsageError.h"

#include "volume/DriveEntries.h"

#include <cstdio>

int RunDrivesCommand(std::span<const std::string_view> args)
{
    if (!args.empty())
        return RefuseUsage(args.front().starts_with("-") ? UnknownOption(args.front()) : UnexpectedArgument(args.front()),
                           "usage: quillory-cli drives\n");
    for (const std::string& entry : ListDriveEntries())
        std::printf("%s\n", entry.c_str());
    return 0;
}
