/*
 * Gives the --jobs default from UsableCores and parses --jobs text: the whole text must be a
 * number from 1 to MaxJobs.
 */
#include "cli/Jobs.h"

#include "platform/Cores.h"

#include <algorithm>
#include <charconv>

int DefaultJobs()
{
    return UsableCores(MaxJobs);
}

std::optional<int> ParseJobs(std::string_view text)
{
    int jobs = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), jobs);
    if (error != std::errc() || end != text.data() + text.size() || jobs < 1 || jobs > MaxJobs)
        return std::nullopt;
    return jobs;
}
