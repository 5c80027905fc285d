// The commands of quillory-cli. Each takes the arguments after its own name and returns the
// process exit status: 0 done, 1 the command failed (message on stderr), 2 bad usage.
#pragma once

#include <span>
#include <string_view>

int RunDrivesCommand(std::span<const std::string_view> args);
int RunProbeCommand(std::span<const std::string_view> args);
int RunFindCommand(std::span<const std::string_view> args);
int RunRestoreCommand(std::span<const std::string_view> args);
