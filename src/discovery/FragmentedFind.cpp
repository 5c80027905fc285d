#include "discovery/FragmentedFind.h"

#include "discovery/ThoroughContext.h"
#include "discovery/ThoroughRecord.h"

#include <algorithm>
#include <exception>
#include <limits>

namespace {

// Bytes one read of the area takes: little at first, since most tries end in the header.
constexpr std::uint64_t FirstReadBytes = std::uint64_t{64} << 10;
constexpr std::uint64_t AreaReadBytes = std::uint64_t{1} << 20;

class VolumeArea : public ClusterArea {
public:
    VolumeArea(const OpenVolume& volume, const FreeClusters& space, const TakenClusters* taken, std::uint64_t first,
               std::uint64_t maxBytes)
        : volume_(volume), space_(space), taken_(taken), first_(first),
          maxClusters_(std::min(maxBytes / space.ClusterBytes(), space.End() > first ? space.End() - first : 0))
    {
    }

    std::uint64_t ClusterBytes() const override { return space_.ClusterBytes(); }
    std::span<const std::uint8_t> Bytes() const override { return bytes_; }

    bool ReadMore() override
    {
        const std::uint64_t have = bytes_.size() / space_.ClusterBytes();
        const std::uint64_t step = (have == 0 ? FirstReadBytes : AreaReadBytes) / space_.ClusterBytes();
        const std::uint64_t count = std::min(std::max<std::uint64_t>(1, step), maxClusters_ - std::min(have, maxClusters_));
        if (count == 0)
            return false;
        const std::uint64_t bytes = count * space_.ClusterBytes();
        if (bytes > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
            return false;
        const std::size_t at = bytes_.size();
        bytes_.resize(at + static_cast<std::size_t>(bytes));
        if (!volume_.ReadVolumeSectors(space_.Sector(first_ + have), bytes_.data() + at, static_cast<std::int32_t>(bytes))) {
            bytes_.resize(at);
            maxClusters_ = have;   // nothing past an unreadable stretch
            return false;
        }
        return true;
    }

    bool Usable(std::uint64_t cluster) const override
    {
        if (cluster >= maxClusters_)
            return false;
        const std::uint64_t number = first_ + cluster;
        return space_.Free(number) && !(taken_ && taken_->Contains(number));
    }

private:
    const OpenVolume& volume_;
    const FreeClusters& space_;
    const TakenClusters* taken_;
    std::uint64_t first_;
    std::uint64_t maxClusters_;
    std::vector<std::uint8_t> bytes_;
};

} // namespace

ReassemblyBounds ThoroughReassemblyBounds()
{
    return ReassemblyBounds{};
}

std::optional<FragmentedFind> FindFragments(const OpenVolume& volume, const FreeClusters& space, const TakenClusters* taken,
                                            ImageKind kind, std::uint64_t firstCluster, std::optional<FindGrade> contiguous,
                                            PictureObjects& pictures, std::uint64_t budget, std::uint64_t& work) noexcept
{
    if (kind == ImageKind::Gif || contiguous == FindGrade::Complete || space.ClusterBytes() == 0)
        return std::nullopt;
    try {
        const ReassemblyBounds bounds = ThoroughReassemblyBounds();
        VolumeArea area(volume, space, taken, firstCluster,
                        std::min(ThoroughPictureCap + 2 * bounds.MaxGapBytes, budget / 3));
        const auto found = ReassembleFragments(kind, area, bounds);
        if (!found) {
            work += 2 * area.Bytes().size();
            return std::nullopt;
        }
        const std::vector<std::uint8_t> bytes = ReassembledBytes(area, *found);
        work += 2 * area.Bytes().size() + bytes.size();
        if (bytes.empty())
            return std::nullopt;
        FragmentedFind find;
        const auto graded = GradePicture(pictures, kind, bytes, found->EndFound, find.Decoded);
        if (!graded || (contiguous && graded->Grade != FindGrade::Complete))
            return std::nullopt;
        find.Graded = *graded;
        find.Length = bytes.size();
        std::uint64_t left = ClustersFor(find.Length, space.ClusterBytes());
        for (std::size_t i = 0; i < found->Fragments.size() && left > 0; ++i) {
            const AreaFragment& fragment = found->Fragments[i];
            const bool last = i + 1 == found->Fragments.size();
            const std::uint64_t clusters = last ? left : std::min(fragment.Clusters, left);
            find.Extents.push_back(FileExtent{firstCluster + fragment.FirstCluster, clusters});
            left -= clusters;
        }
        return find;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}
