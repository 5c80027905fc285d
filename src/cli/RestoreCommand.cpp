#include "cli/Commands.h"

#include <cstdio>

// FIXME: not built yet.
int RunRestoreCommand(std::span<const std::string_view>)
{
    std::fputs("quillory-cli: this command is not available yet\n", stderr);
    return 1;
}
