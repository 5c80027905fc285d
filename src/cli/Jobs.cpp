#include "cli/Jobs.h"

#include <algorithm>
#include <charconv>
#include <thread>

#include <sched.h>

int DefaultJobs()
{
    // The affinity mask, not the machine: taskset and container limits narrow it.
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    int count = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 0;
    if (count <= 0)
        count = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(count, 1, MaxJobs);
}

std::optional<int> ParseJobs(std::string_view text)
{
    int jobs = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), jobs);
    if (error != std::errc() || end != text.data() + text.size() || jobs < 1 || jobs > MaxJobs)
        return std::nullopt;
    return jobs;
}
