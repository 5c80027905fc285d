// How many threads quillory-cli decodes and writes with: the --jobs option of find and restore.
#pragma once

#include <optional>
#include <string_view>

// The most --jobs accepts; more threads than this only cost memory.
inline constexpr int MaxJobs = 64;

// The number of cores this process may run on (at least 1, at most MaxJobs).
int DefaultJobs();

// The value of --jobs: a whole number from 1 to MaxJobs, nothing else.
std::optional<int> ParseJobs(std::string_view text);
