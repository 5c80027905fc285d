#include "platform/Cores.h"

#include <algorithm>
#include <sched.h>
#include <thread>

int UsableCores(int most)
{
    // The affinity mask, not the machine: taskset and container limits narrow it.
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    int count = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 0;
    if (count <= 0)
        count = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(count, 1, std::max(most, 1));
}
