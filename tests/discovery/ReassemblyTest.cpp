// Gap carving on pictures cut into fragments at cluster boundaries with other data between them,
// as a card written by two programs at once holds them.
#include "discovery/Reassembly.h"

#include "ThoroughPictures.h"

#include <gtest/gtest.h>

#include <set>

namespace {

constexpr std::uint64_t AreaClusterBytes = 512;

// An area held in memory; the clusters listed as taken may hold no fragment.
class MemoryArea : public ClusterArea {
public:
    explicit MemoryArea(std::vector<std::uint8_t> bytes, std::set<std::uint64_t> taken = {})
        : bytes_(std::move(bytes)), taken_(std::move(taken))
    {
    }
    std::uint64_t ClusterBytes() const override { return AreaClusterBytes; }
    std::uint64_t Size() const override { return bytes_.size(); }
    int At(std::uint64_t offset) override { return bytes_[offset]; }
    std::span<const std::uint8_t> Held(std::uint64_t offset) override { return std::span(bytes_).subspan(offset); }
    bool ReadMore() override { return false; }
    bool Usable(std::uint64_t cluster) const override { return !taken_.contains(cluster); }

private:
    std::vector<std::uint8_t> bytes_;
    std::set<std::uint64_t> taken_;
};

// The picture padded to whole clusters and cut into pieces of the given cluster counts (the last
// takes the rest), each followed by gap clusters of filler.
Bytes Fragmented(const Bytes& picture, const std::vector<std::uint64_t>& pieces, const Bytes& filler)
{
    Bytes padded = picture;
    padded.resize((padded.size() + AreaClusterBytes - 1) / AreaClusterBytes * AreaClusterBytes, 0);
    Bytes out;
    std::size_t at = 0;
    std::size_t fill = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::size_t take = i + 1 == pieces.size() ? padded.size() - at : pieces[i] * AreaClusterBytes;
        out.insert(out.end(), padded.begin() + static_cast<std::ptrdiff_t>(at), padded.begin() + static_cast<std::ptrdiff_t>(at + take));
        at += take;
        if (i + 1 < pieces.size())
            for (std::uint64_t b = 0; b < 3 * AreaClusterBytes; ++b)
                out.push_back(filler[fill++ % filler.size()]);
    }
    return out;
}

} // namespace

// Two and three fragments (the middle one of two clusters) with three clusters of another
// picture's bytes between them come back byte for byte; a whole picture needs no reassembly.
TEST(Reassembly, FragmentsSeparatedByOtherDataComeBackWhole)
{
    for (const char* name : {"restart.jpg", "exif_thumbnail.jpg", "plain.png", "profiles.png"}) {
        const ThoroughPicture& picture = ThoroughPictureNamed(name);
        // Another photo's bytes between the fragments, as two cameras' files written in turns.
        const Bytes& other = ThoroughPictureNamed(name[0] == 'e' ? "progressive.jpg" : "exif_thumbnail.jpg").Data;
        const std::uint64_t clusters = (picture.Data.size() + AreaClusterBytes - 1) / AreaClusterBytes;
        // The header stays in the first fragment: the JPEG walk starts from it.
        const std::uint64_t first = std::max<std::uint64_t>(clusters / 3, name[0] == 'e' ? 40 : 2);
        std::vector<std::vector<std::uint64_t>> cuts = {{first, 0}};
        // A PNG chunk's CRC tells one break inside it, not two: these PNGs hold one IDAT.
        if (picture.Kind == ImageKind::Jpg)
            cuts.push_back({first, 2, 0});
        for (const std::vector<std::uint64_t>& pieces : cuts) {
            SCOPED_TRACE(std::string(name) + ", " + std::to_string(pieces.size()) + " fragments");
            ASSERT_LT(first + 2, clusters);
            MemoryArea area(Fragmented(picture.Data, pieces, other));
            const auto found = ReassembleFragments(picture.Kind, area);
            ASSERT_TRUE(found.has_value());
            EXPECT_TRUE(found->EndFound);
            EXPECT_EQ(found->Fragments.size(), pieces.size());
            EXPECT_EQ(ReassembledBytes(area, *found), picture.Data);
        }
        MemoryArea whole(picture.Data);
        EXPECT_FALSE(ReassembleFragments(picture.Kind, whole).has_value());
    }
}

// A picture whose second half was overwritten has no fragment to find: nothing reaches its end.
TEST(Reassembly, OverwrittenSecondHalfIsNeverWhole)
{
    const Bytes& other = ThoroughPictureNamed("progressive.jpg").Data;
    for (const char* name : {"restart.jpg", "exif_thumbnail.jpg", "plain.png"}) {
        SCOPED_TRACE(name);
        const ThoroughPicture& picture = ThoroughPictureNamed(name);
        Bytes bytes = picture.Data;
        for (std::size_t i = bytes.size() / 2; i < bytes.size(); ++i)
            bytes[i] = other[i % other.size()];
        MemoryArea area(bytes);
        const auto found = ReassembleFragments(picture.Kind, area);
        EXPECT_TRUE(!found || !found->EndFound);
    }
}

// The fragment after the gap must start on a cluster that may hold it: a taken one is passed.
TEST(Reassembly, TakenClustersHoldNoFragment)
{
    const ThoroughPicture& picture = ThoroughPictureNamed("plain.png");
    const Bytes& other = ThoroughPictureNamed("restart.jpg").Data;
    MemoryArea area(Fragmented(picture.Data, {2, 0}, other), {5});
    const auto found = ReassembleFragments(picture.Kind, area);
    EXPECT_TRUE(!found || !found->EndFound);
    EXPECT_FALSE(ReassembleFragments(ImageKind::Gif, area).has_value());
}
