// The bytes of a picture put together from fragments of an area of consecutive clusters, read
// byte by byte as the fragment walks ask, so that a try of a split costs no copy.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

// Consecutive clusters from a picture's first cluster on, read from the volume as far as asked.
class ClusterArea {
public:
    virtual ~ClusterArea() = default;
    virtual std::uint64_t ClusterBytes() const = 0;
    // The bytes of the clusters read so far.
    virtual std::uint64_t Size() const = 0;
    // The byte at offset (below Size()); -1 when it cannot be had (read again and failed).
    virtual int At(std::uint64_t offset) = 0;
    // The bytes from offset (below Size()) on that are held together, at least one; empty when
    // At would give -1. Valid while Generation() stays the same.
    virtual std::span<const std::uint8_t> Held(std::uint64_t offset) = 0;
    // Changes whenever bytes that Held gave may have been let go.
    std::uint64_t Generation() const { return generation_; }
    // Reads more clusters after them; false when no more can be read (bound, volume end, error).
    virtual bool ReadMore() = 0;
    // Whether cluster (counted from the area's first) may hold a later fragment of the picture:
    // free, and not claimed by another find.
    virtual bool Usable(std::uint64_t cluster) const = 0;
    // No cluster from this one on is Usable: the area may never read that far.
    virtual std::uint64_t UsableEnd() const { return ~std::uint64_t{0}; }

protected:
    std::uint64_t generation_ = 0;
};

// A run of the area's clusters that the picture takes, in order; the last runs on to where the
// picture ends.
struct AreaFragment {
    std::uint64_t FirstCluster = 0;
    std::uint64_t Clusters = 0;   // ignored for the last fragment
};

class SplicedBytes {
public:
    SplicedBytes(ClusterArea& area, std::vector<AreaFragment> fragments)
        : area_(area), fragments_(std::move(fragments)), clusterBytes_(area.ClusterBytes()), size_(area.Size())
    {
    }

    const std::vector<AreaFragment>& Fragments() const { return fragments_; }

    // Where the last fragment starts in the picture's bytes.
    std::uint64_t LastFragmentStart() const
    {
        std::uint64_t start = 0;
        for (std::size_t i = 0; i + 1 < fragments_.size(); ++i)
            start += fragments_[i].Clusters * clusterBytes_;
        return start;
    }

    // The picture's byte at position, or -1 past what the area holds or in a cluster it may not
    // use. The walks ask byte after byte: the run of bytes that gave the last one gives nearly
    // every next one.
    int At(std::uint64_t position)
    {
        if (position - runStart_ < run_.size() && runGeneration_ == area_.Generation())
            return run_[static_cast<std::size_t>(position - runStart_)];
        const std::span<const std::uint8_t> run = Held(position);
        return run.empty() ? -1 : run[0];
    }

    // The byte at position when it lies in the run the last byte came from, else NotAtHand:
    // looking at it reads nothing.
    static constexpr int NotAtHand = -2;
    int AtHand(std::uint64_t position) const
    {
        if (position - runStart_ < run_.size() && runGeneration_ == area_.Generation())
            return run_[static_cast<std::size_t>(position - runStart_)];
        return NotAtHand;
    }

    // The picture's bytes from position on that lie together in one cluster, at least one;
    // empty where At gives -1. Valid until the next call.
    std::span<const std::uint8_t> Held(std::uint64_t position)
    {
        if (position - runStart_ < run_.size() && runGeneration_ == area_.Generation())
            return run_.subspan(static_cast<std::size_t>(position - runStart_));
        run_ = {};
        std::uint64_t start = 0;
        for (std::size_t i = 0; i < fragments_.size(); ++i) {
            const bool last = i + 1 == fragments_.size();
            const std::uint64_t length = fragments_[i].Clusters * clusterBytes_;
            if (last || position < start + length) {
                const std::uint64_t offset = fragments_[i].FirstCluster * clusterBytes_ + (position - start);
                while (offset >= size_) {
                    if (!area_.ReadMore())
                        return {};
                    size_ = area_.Size();
                }
                // A cluster the picture cannot take ends its bytes, as the end of the area does.
                const std::uint64_t cluster = offset / clusterBytes_;
                if (cluster != usableCluster_) {
                    if (!area_.Usable(cluster))
                        return {};
                    usableCluster_ = cluster;
                }
                // The next cluster may not be usable, or belong to the next fragment.
                const std::span<const std::uint8_t> held = area_.Held(offset);
                const std::uint64_t inCluster = (cluster + 1) * clusterBytes_ - offset;
                run_ = held.first(static_cast<std::size_t>(std::min<std::uint64_t>(held.size(), inCluster)));
                runStart_ = position;
                runGeneration_ = area_.Generation();
                return run_;
            }
            start += length;
        }
        return {};
    }

private:
    ClusterArea& area_;
    std::vector<AreaFragment> fragments_;
    std::uint64_t clusterBytes_;
    std::uint64_t size_;   // the area's bytes as last seen
    std::uint64_t usableCluster_ = ~std::uint64_t{0};   // the last cluster found usable
    std::span<const std::uint8_t> run_;   // the bytes from runStart_ on, while the area's
    std::uint64_t runStart_ = 0;          // generation is runGeneration_
    std::uint64_t runGeneration_ = 0;
};
