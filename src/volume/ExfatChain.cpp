#include "volume/ExfatChain.h"

#include "volume/LittleEndian.h"

#include <iterator>
#include <map>

namespace {

// Extents gathered so far, with a look-up by cluster: a chain that comes back to a cluster it
// has passed loops, and is cut there instead of listing the loop until the length runs out.
class Gathered {
public:
    bool Holds(std::uint64_t cluster) const
    {
        auto after = byStart_.upper_bound(cluster);
        if (after == byStart_.begin())
            return false;
        const auto& [start, length] = *std::prev(after);
        return cluster < start + length;
    }

    void Add(std::uint64_t cluster)
    {
        if (!extents_.empty() && extents_.back().FirstCluster + extents_.back().Clusters == cluster) {
            ++extents_.back().Clusters;
            ++byStart_[extents_.back().FirstCluster];
            return;
        }
        extents_.push_back(FileExtent{cluster, 1});
        byStart_[cluster] = 1;
    }

    std::vector<FileExtent> Take() { return std::move(extents_); }

private:
    std::vector<FileExtent> extents_;
    std::map<std::uint64_t, std::uint64_t> byStart_;
};

constexpr std::uint32_t EndOfChain = 0xFFFFFFFF;

// The chain from first through fat, at most limit clusters. With lengthKnown the chain is whole
// at limit clusters; otherwise at its end mark, and a chain longer than limit is not whole.
ExfatClusters FollowChain(const ExfatLayout& layout, std::span<const std::uint8_t> fat, std::uint64_t first,
                          std::uint64_t limit, bool lengthKnown, const ExfatClusterTest& usable)
{
    const LittleEndianReader entries(fat);
    Gathered gathered;
    std::uint64_t cluster = first;
    for (std::uint64_t taken = 0; taken < limit; ++taken) {
        if (!ExfatClusterInHeap(layout, cluster) || !usable(cluster) || gathered.Holds(cluster))
            break;
        gathered.Add(cluster);
        if (lengthKnown && taken + 1 == limit)
            return ExfatClusters{gathered.Take(), true};
        // A bad-cluster mark and 0 lie outside the heap, and so end the walk as broken.
        const auto next = entries.U32(static_cast<std::size_t>(cluster * 4));
        if (!next)
            break;
        if (!lengthKnown && *next == EndOfChain)
            return ExfatClusters{gathered.Take(), true};
        cluster = *next;
    }
    return ExfatClusters{gathered.Take(), false};
}

} // namespace

ExfatClusters ExfatFileClusters(const ExfatLayout& layout, std::span<const std::uint8_t> fat, std::uint32_t firstCluster,
                                std::uint64_t dataLength, bool noFatChain, const ExfatClusterTest& usable)
{
    const std::uint64_t clusterBytes = layout.BytesPerCluster();
    const std::uint64_t wanted = dataLength / clusterBytes + (dataLength % clusterBytes != 0 ? 1 : 0);
    if (wanted == 0)
        return ExfatClusters{{}, true};
    if (wanted > layout.ClusterCount)
        return {};   // longer than the volume: the length is damaged, not the file

    if (noFatChain) {
        std::uint64_t count = 0;
        while (count < wanted && ExfatClusterInHeap(layout, firstCluster + count) && usable(firstCluster + count))
            ++count;
        ExfatClusters run;
        if (count > 0)
            run.Extents.push_back(FileExtent{firstCluster, count});
        run.Complete = count == wanted;
        return run;
    }

    return FollowChain(layout, fat, firstCluster, wanted, true, usable);
}

ExfatClusters ExfatChainToEnd(const ExfatLayout& layout, std::span<const std::uint8_t> fat, std::uint32_t firstCluster,
                              std::uint64_t maxClusters, const ExfatClusterTest& usable)
{
    return FollowChain(layout, fat, firstCluster, maxClusters, false, usable);
}
