// Fuzzes gap carving: the input's first bytes choose the kind, the cluster size and which
// clusters may hold a fragment; the rest is the area of clusters, read in steps as the search
// asks. Whatever the bytes, the search stays inside the area and its bounds, and a reassembly it
// reports is made of later and later fragments inside the area whose bytes it can give back (a
// split where the scene changed may lie anywhere in a fragment, the next one far after it).
#include "discovery/PictureEnd.h"
#include "discovery/Reassembly.h"

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <span>

namespace {

class FuzzArea : public ClusterArea {
public:
    FuzzArea(std::span<const std::uint8_t> bytes, std::uint64_t clusterBytes, std::uint8_t usable)
        : bytes_(bytes), clusterBytes_(clusterBytes), usable_(usable), read_(std::min<std::size_t>(bytes.size(), 4 * clusterBytes))
    {
    }
    std::uint64_t ClusterBytes() const override { return clusterBytes_; }
    std::uint64_t Size() const override { return read_; }
    int At(std::uint64_t offset) override { return bytes_[offset]; }
    std::span<const std::uint8_t> Held(std::uint64_t offset) override { return bytes_.subspan(offset, read_ - offset); }
    bool ReadMore() override
    {
        if (read_ >= bytes_.size())
            return false;
        read_ = std::min<std::size_t>(bytes_.size(), read_ + 3 * clusterBytes_);
        return true;
    }
    bool Usable(std::uint64_t cluster) const override
    {
        return (usable_ & 1) != 0 || (cluster * 7 + usable_) % 5 != 0;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::uint64_t clusterBytes_;
    std::uint8_t usable_;
    std::size_t read_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    const ImageKind kind = (data[0] & 1) != 0 ? ImageKind::Png : ImageKind::Jpg;
    const std::uint64_t clusterBytes = std::uint64_t{32} << ((data[0] >> 1) & 3);
    FuzzArea area(std::span(data + 3, size - 3), clusterBytes, data[1]);
    ReassemblyBounds bounds;
    bounds.MaxGapBytes = 16 * clusterBytes;
    // Small bounds keep a run fast; every path of the search is still reached.
    bounds.MaxTries = 1 + (data[2] & 31);
    bounds.TriesAfterCarried = 1 + (data[2] >> 5);
    bounds.MaxFragments = 4;
    bounds.LookBackBytes = 2 * clusterBytes;
    bounds.CheckBytes = 2 * clusterBytes;
    const auto found = ReassembleFragments(kind, area, bounds);
    if (!found)
        return 0;
    if (found->Fragments.size() < 2 || found->Fragments.size() > bounds.MaxFragments)
        std::abort();
    for (std::size_t i = 1; i < found->Fragments.size(); ++i) {
        const AreaFragment& before = found->Fragments[i - 1];
        if (before.Clusters == 0 || found->Fragments[i].FirstCluster <= before.FirstCluster + before.Clusters ||
            found->Fragments[i].FirstCluster * clusterBytes >= size - 3)
            std::abort();
    }
    const std::vector<std::uint8_t> bytes = ReassembledBytes(area, *found);
    if (bytes.size() != found->Length)
        std::abort();
    if (kind == ImageKind::Png && found->EndFound) {
        const PictureEnd end = FindPictureEnd(kind, bytes);
        if (end.State != PictureEndState::Found || end.End != bytes.size())
            std::abort();
    }
    return 0;
}
