#include "discovery/FragmentedFind.h"

#include "discovery/ExtentPieces.h"
#include "discovery/ThoroughContext.h"
#include "discovery/ThoroughRecord.h"

#include <algorithm>
#include <array>
#include <exception>
#include <limits>

namespace {

// Bytes one read of the area takes: little at first, since most tries end in the header.
constexpr std::uint64_t FirstReadBytes = std::uint64_t{64} << 10;
constexpr std::uint64_t AreaReadBytes = std::uint64_t{1} << 20;

// The area is read as far as the tries go, but only a few pieces of it are held: a try walks
// on from a state near the split and from the start of the next fragment, so a handful of the
// latest pieces serve nearly every byte; one that is no longer held is read again.
constexpr std::uint64_t AreaPieceBytes = std::uint64_t{256} << 10;
constexpr std::size_t HeldPieces = 4;

class VolumeArea : public ClusterArea {
public:
    VolumeArea(const OpenVolume& volume, const FreeClusters& space, const TakenClusters* taken, std::uint64_t first,
               std::uint64_t maxBytes)
        : volume_(volume), space_(space), taken_(taken), first_(first),
          maxClusters_(std::min(maxBytes / space.ClusterBytes(), space.End() > first ? space.End() - first : 0)),
          pieceClusters_(std::max<std::uint64_t>(1, AreaPieceBytes / space.ClusterBytes()))
    {
    }

    std::uint64_t ClusterBytes() const override { return space_.ClusterBytes(); }
    std::uint64_t Size() const override { return have_ * space_.ClusterBytes(); }

    int At(std::uint64_t offset) override
    {
        // The walks ask byte after byte: the piece that gave the last byte gives nearly every one.
        if (last_ && offset - lastFrom_ < lastBytes_)
            return last_->Bytes[static_cast<std::size_t>(offset - lastFrom_)];
        const std::span<const std::uint8_t> held = Held(offset);
        return held.empty() ? -1 : held[0];
    }

    std::span<const std::uint8_t> Held(std::uint64_t offset) override
    {
        if (!last_ || offset - lastFrom_ >= lastBytes_) {
            const std::uint64_t cluster = offset / space_.ClusterBytes();
            const std::uint64_t index = cluster / pieceClusters_;
            Piece* piece = Find(index, cluster);
            if (!piece) {
                piece = &pieces_[oldest_];
                oldest_ = (oldest_ + 1) % HeldPieces;
                if (!ReadPiece(*piece, index, std::min(have_, (index + 1) * pieceClusters_)))
                    return {};
            }
            last_ = piece;
            lastFrom_ = index * pieceClusters_ * space_.ClusterBytes();
            lastBytes_ = (piece->End - index * pieceClusters_) * space_.ClusterBytes();
        }
        return std::span<const std::uint8_t>(last_->Bytes.data(), static_cast<std::size_t>(lastBytes_))
            .subspan(static_cast<std::size_t>(offset - lastFrom_));
    }

    // Every cluster added is read, so that an unreadable one anywhere adds none of them.
    bool ReadMore() override
    {
        const std::uint64_t have = have_;
        const std::uint64_t step = (have == 0 ? FirstReadBytes : AreaReadBytes) / space_.ClusterBytes();
        const std::uint64_t count = std::min(std::max<std::uint64_t>(1, step), maxClusters_ - std::min(have, maxClusters_));
        if (count == 0)
            return false;
        if (count * space_.ClusterBytes() > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
            return false;
        for (std::uint64_t index = have / pieceClusters_; index * pieceClusters_ < have + count; ++index) {
            Piece& piece = pieces_[oldest_];
            oldest_ = (oldest_ + 1) % HeldPieces;
            if (!ReadPiece(piece, index, std::min(have + count, (index + 1) * pieceClusters_))) {
                maxClusters_ = have;   // nothing past an unreadable stretch
                return false;
            }
        }
        have_ = have + count;
        return true;
    }

    bool Usable(std::uint64_t cluster) const override
    {
        if (cluster >= maxClusters_)
            return false;
        const std::uint64_t number = first_ + cluster;
        return space_.Free(number) && !(taken_ && taken_->Contains(number));
    }

    std::uint64_t UsableEnd() const override { return maxClusters_; }

private:
    // The clusters [Index * pieceClusters_, End) of the area.
    struct Piece {
        std::uint64_t Index = ~std::uint64_t{0};
        std::uint64_t End = 0;
        FillableBuffer<std::uint8_t> Bytes;
    };

    Piece* Find(std::uint64_t index, std::uint64_t cluster)
    {
        for (Piece& piece : pieces_)
            if (piece.Index == index && cluster < piece.End)
                return &piece;
        return nullptr;
    }

    bool ReadPiece(Piece& piece, std::uint64_t index, std::uint64_t end)
    {
        const std::uint64_t from = index * pieceClusters_;
        if (&piece == last_)
            last_ = nullptr;
        ++generation_;   // the bytes Held gave from this piece go
        piece.Index = ~std::uint64_t{0};
        if (end <= from)
            return false;
        const std::uint64_t bytes = (end - from) * space_.ClusterBytes();
        SizeForFilling(piece.Bytes, static_cast<std::size_t>(bytes), static_cast<std::size_t>(AreaPieceBytes));
        if (!volume_.ReadVolumeSectors(space_.Sector(first_ + from), piece.Bytes.data(), static_cast<std::int32_t>(bytes)))
            return false;
        piece.Index = index;
        piece.End = end;
        return true;
    }

    const OpenVolume& volume_;
    const FreeClusters& space_;
    const TakenClusters* taken_;
    std::uint64_t first_;
    std::uint64_t maxClusters_;
    std::uint64_t pieceClusters_;
    std::uint64_t have_ = 0;   // clusters read so far
    std::array<Piece, HeldPieces> pieces_;
    std::size_t oldest_ = 0;
    const Piece* last_ = nullptr;   // the piece At read last, holding lastBytes_ bytes from lastFrom_
    std::uint64_t lastFrom_ = 0;
    std::uint64_t lastBytes_ = 0;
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
            work += 2 * area.Size();
            return std::nullopt;
        }
        const std::uint64_t length = AreaHoldsReassembly(area, *found) ? found->Length : 0;
        work += 2 * area.Size() + length;
        if (length == 0)
            return std::nullopt;
        FragmentedFind find;
        find.Length = length;
        std::uint64_t left = ClustersFor(find.Length, space.ClusterBytes());
        for (std::size_t i = 0; i < found->Fragments.size() && left > 0; ++i) {
            const AreaFragment& fragment = found->Fragments[i];
            const bool last = i + 1 == found->Fragments.size();
            const std::uint64_t clusters = last ? left : std::min(fragment.Clusters, left);
            find.Extents.push_back(FileExtent{firstCluster + fragment.FirstCluster, clusters});
            left -= clusters;
        }
        // Graded from the volume a piece at a time: the same bytes the area held.
        ExtentPieces pieces(volume, find.Extents, find.Length);
        auto graded = GradePicture(pictures, kind, pieces.Bytes(), found->EndFound, find.Decoded);
        // Another photo's data can decode to the end without a fault: a splice the picture's
        // scene does not clearly go on across is no proof of the whole picture.
        if (graded && !found->Continuous)
            graded->Grade = FindGrade::Damaged;
        if (!graded || (contiguous && graded->Grade != FindGrade::Complete))
            return std::nullopt;
        find.Graded = *graded;
        return find;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}
