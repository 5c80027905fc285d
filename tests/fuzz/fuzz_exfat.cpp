// Fuzzes the exFAT parsers: the input is a boot sector (512 bytes) followed by bytes that serve
// as the root directory, the allocation bitmap and the FAT all at once.
#include "volume/ExfatChain.h"
#include "volume/ExfatDirectory.h"
#include "volume/ExfatLayout.h"

#include <cstdint>
#include <cstdlib>
#include <span>

namespace {

// The clusters of a result, checked to lie inside the heap in extents of at least one cluster.
std::uint64_t CheckedTotal(const ExfatLayout& layout, const ExfatClusters& clusters)
{
    std::uint64_t total = 0;
    for (const FileExtent& extent : clusters.Extents) {
        if (extent.Clusters == 0 || !ExfatClusterInHeap(layout, extent.FirstCluster)
            || !ExfatClusterInHeap(layout, extent.FirstCluster + extent.Clusters - 1))
            std::abort();
        total += extent.Clusters;
    }
    return total;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> input(data, size);
    const ExfatBootParse boot = ParseExfatBootSector(input);
    if (boot.Layout.has_value() != (boot.Fault == ExfatBootFault::None))
        std::abort();
    const std::span<const std::uint8_t> rest = size > 512 ? input.subspan(512) : std::span<const std::uint8_t>();

    const ExfatDirectoryListing listing = ParseExfatDirectory(rest);
    // A set takes at least three entries: File, Stream Extension, one File Name.
    if ((listing.Deleted.size() + listing.Live.size()) * 3 * 32 > rest.size())
        std::abort();
    for (const auto* entries : {&listing.Deleted, &listing.Live})
        for (const ExfatFileEntry& entry : *entries)
            if (entry.Name.empty())
                std::abort();
    if (!boot.Layout)
        return 0;

    const ExfatLayout& layout = *boot.Layout;
    (void)FindAllocationBitmap(rest, layout);
    (void)ExfatClusterOffset(layout, layout.RootCluster);
    const ExfatClusterTest free = [&](std::uint64_t cluster) { return ExfatClusterFree(rest, layout, cluster); };
    for (const ExfatFileEntry& entry : listing.Deleted) {
        // No more clusters than the length asks for, and all of them when Complete.
        const std::uint64_t wanted = entry.DataLength / layout.BytesPerCluster() + (entry.DataLength % layout.BytesPerCluster() != 0);
        const ExfatClusters clusters = ExfatFileClusters(layout, rest, entry.FirstCluster, entry.DataLength, entry.NoFatChain, free);
        const std::uint64_t total = CheckedTotal(layout, clusters);
        if (total > wanted || (clusters.Complete && total != wanted))
            std::abort();
    }
    const ExfatClusters root = ExfatChainToEnd(layout, rest, layout.RootCluster, 4096, [](std::uint64_t) { return true; });
    if (CheckedTotal(layout, root) > 4096)
        std::abort();
    return 0;
}
