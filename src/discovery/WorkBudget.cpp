/*
 * Counts the free clusters over [First, End) and multiplies by the cluster size.
 */
#include "discovery/WorkBudget.h"

std::uint64_t CountFreeBytes(const FreeClusters& space)
{
    std::uint64_t free = 0;
    for (std::uint64_t cluster = space.First(); cluster < space.End(); ++cluster)
        free += space.Free(cluster) ? 1 : 0;
    return free * space.ClusterBytes();
}
