// The thorough scan on a real volume as the window drives it: every find is in FoundList, its
// entry carrying its thorough record, and a stop ends the scan with the finds made so far.
#include "discovery/FindPreparation.h"
#include "discovery/FreeClusters.h"
#include "discovery/FindGrade.h"
#include "discovery/ThoroughFinds.h"
#include "support/Files.h"
#include "support/HostileVolumes.h"
#include "support/PngChunks.h"
#include "support/RecordingHost.h"
#include "support/Scratch.h"
#include "support/ThoroughVolumes.h"
#include "support/VolumeImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// The entries of the kind's section, in order.
std::vector<const FoundEntry*> EntriesOf(const FoundImages& finds, ImageKind kind)
{
    std::vector<const FoundEntry*> entries;
    if (const FoundList::Section* section = finds.List().Find(SectionName(kind)))
        for (const FoundEntry& entry : section->Entries)
            entries.push_back(&entry);
    return entries;
}

// How many entries carry a thorough record.
std::size_t RecordCount(const FoundImages& finds)
{
    std::size_t count = 0;
    for (ImageKind kind : AllImageKinds)
        for (const FoundEntry* entry : EntriesOf(finds, kind))
            count += entry->Thorough ? 1 : 0;
    return count;
}

// Every find of a thorough scan of volume, one line each; work, when given, gets what it did.
std::string ThoroughListing(const OpenVolume& volume, int jobs, ThoroughWork* work = nullptr)
{
    FoundImages finds("");
    RecordingHost host;
    RunThoroughFind(volume, host, finds, jobs, work);
    std::ostringstream out;
    for (ImageKind kind : AllImageKinds)
        for (const FoundEntry* entry : EntriesOf(finds, kind)) {
            if (!entry->Thorough) {
                ADD_FAILURE() << entry->Key << " has no thorough record";
                continue;
            }
            const ThoroughRecord& find = *entry->Thorough;
            out << entry->Key << ' ' << find.FirstCluster << ' ' << find.Length << ' ' << GradeName(find.Grade) << ' '
                << find.Width << 'x' << find.Height << ' ' << find.OriginalName << '\n';
        }
    return out.str();
}

// A PNG whose chunks run whole to a true IEND, so its end is found, but whose header no decoder
// takes (colour type 7); a private chunk carries hidden from offset at on.
Bytes PngThatDoesNotDecode(const Bytes& hidden, std::size_t at)
{
    Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    const Bytes header = PngChunk("IHDR", {0, 0, 0, 16, 0, 0, 0, 16, 8, 7, 0, 0, 0});
    png.insert(png.end(), header.begin(), header.end());
    Bytes data(at - png.size() - 8, 0);
    data.insert(data.end(), hidden.begin(), hidden.end());
    for (const Bytes& chunk : {PngChunk("ruSt", data), PngChunk("IEND", {})})
        png.insert(png.end(), chunk.begin(), chunk.end());
    return png;
}

TEST(ThoroughScan, RecordsEveryFindInFoundListWithItsRecord)
{
    const std::optional<OpenVolume> volume = PrepareImage(ThoroughVolumeImage("fat16_c2k"));
    ASSERT_TRUE(volume.has_value());
    FoundImages finds("");
    RecordingHost host;
    RunThoroughFind(*volume, host, finds);

    // Named files come first: the carved one, whose entry was wiped, is the last JPEG; it is
    // longer than one read of the walk.
    ASSERT_EQ(finds.TotalCount(), 7);
    ASSERT_EQ(RecordCount(finds), 7u);
    for (ImageKind kind : AllImageKinds) {
        const std::vector<const FoundEntry*> entries = EntriesOf(finds, kind);
        ASSERT_EQ(static_cast<std::size_t>(finds.Count(kind)), entries.size());
        std::int32_t number = 0;
        for (const FoundEntry* entry : entries) {
            ASSERT_TRUE(entry->Thorough) << entry->Key;
            EXPECT_EQ(entry->Key, FindKey(kind, ++number));
            EXPECT_EQ(FoundValueNumber(entry->Value), static_cast<std::int64_t>(entry->Thorough->FirstCluster));
        }
    }
    const ThoroughRecord& carved = *EntriesOf(finds, ImageKind::Jpg).back()->Thorough;
    EXPECT_TRUE(carved.OriginalName.empty());
    EXPECT_EQ(carved.Width, 1300);
    EXPECT_GT(carved.Length, std::uint64_t{1} << 20) << "followed over more than one read";
    ASSERT_EQ(carved.Extents.size(), 1u);
    EXPECT_EQ(carved.Extents[0].FirstCluster, carved.FirstCluster);
    // Over the named files and then the clusters, one point at a time, to the end of the walk.
    EXPECT_EQ(host.GaugeAdvances, 100u);

    // A second scan starts its records afresh, as FoundImages is emptied with it.
    finds.Reset();
    RunThoroughFind(*volume, host, finds);
    EXPECT_EQ(RecordCount(finds), 7u);
    EXPECT_EQ(finds.TotalCount(), 7);
}

TEST(ThoroughScan, AStopEndsTheScanWithTheFindsSoFar)
{
    const std::optional<OpenVolume> volume = PrepareImage(ThoroughVolumeImage("fat16_c2k"));
    ASSERT_TRUE(volume.has_value());
    // At the first pump nothing is found; at the eighth the named files are in, but the walk
    // has not reached the carved one (it passes used clusters a stretch per pump).
    // On threads the pumps come while the named files are graded, so only the first is sure.
    const struct {
        std::uint64_t StopAt;
        int Jobs;
        std::size_t Finds;
    } cases[] = {{1, 1, 0}, {8, 1, 6}, {1, 2, 0}};
    for (const auto& c : cases) {
        FoundImages finds("");
        RecordingHost host;
        host.StopAtPump(c.StopAt);
        RunThoroughFind(*volume, host, finds, c.Jobs);
        EXPECT_EQ(host.PumpsAtStop, c.StopAt);
        EXPECT_EQ(host.Pumps, c.StopAt) << "nothing more is done once the stop is seen";
        EXPECT_EQ(static_cast<std::size_t>(finds.TotalCount()), c.Finds) << c.StopAt;
        EXPECT_EQ(RecordCount(finds), c.Finds);
        // Reading the named files moved the gauge, and a stopped walk leaves it short of the end.
        EXPECT_EQ(host.GaugeAdvances > 0, c.Finds > 0) << c.StopAt;
        EXPECT_LT(host.GaugePercent(), 100);
    }
}

// Carved pictures graded on threads come out as on one thread, also when a picture the walk
// followed to its end fails to decode and another starts inside it: the walk, which moved on past
// it, must come back for that one.
TEST(ThoroughScan, CarvedPicturesGradedOnThreadsAreTheFindsOfOneThread)
{
    const std::string image = ScratchPath("decoy.img");
    std::filesystem::copy_file(ThoroughVolumeImage("fat16_c2k"), image);
    std::optional<OpenVolume> volume = PrepareImage(image);
    ASSERT_TRUE(volume.has_value());
    std::string listing = ThoroughListing(*volume, 1);
    for (int jobs : {2, 3})
        EXPECT_EQ(ThoroughListing(*volume, jobs), listing) << jobs << " threads";

    // Over the clusters of the carved photo: the PNG, and inside it, from the next cluster on,
    // the smallest JPEG of the volume.
    FoundImages finds("");
    RecordingHost host;
    RunThoroughFind(*volume, host, finds, 1);
    const ThoroughRecord carved = *EntriesOf(finds, ImageKind::Jpg).back()->Thorough;
    ASSERT_TRUE(carved.OriginalName.empty());
    Bytes hidden;
    for (const ManifestPicture& picture : ReadThoroughManifest("fat16_c2k"))
        if (picture.Kind == "jpg" && (hidden.empty() || std::filesystem::file_size(picture.Path) < hidden.size()))
            hidden = ReadFileBytes(picture.Path);
    const FreeClusters space(volume->Layout());
    const Bytes decoy = PngThatDoesNotDecode(hidden, space.ClusterBytes());
    ASSERT_LT(decoy.size(), carved.Length);
    {
        std::fstream out(image, std::ios::in | std::ios::out | std::ios::binary);
        out.seekp(static_cast<std::streamoff>(space.Sector(carved.FirstCluster)) * volume->Layout().BytesPerSector);
        out.write(reinterpret_cast<const char*>(decoy.data()), static_cast<std::streamsize>(decoy.size()));
    }

    volume = PrepareImage(image);
    ASSERT_TRUE(volume.has_value());
    listing = ThoroughListing(*volume, 1);
    const std::string found = " " + std::to_string(carved.FirstCluster + 1) + " " + std::to_string(hidden.size()) + " complete";
    EXPECT_NE(listing.find(found), std::string::npos) << listing;
    for (int jobs : {2, 3})
        EXPECT_EQ(ThoroughListing(*volume, jobs), listing) << jobs << " threads";
}

// Where every cluster starts a picture that runs on into the next, the walk on threads, which
// moves on past each picture as if it grades, guesses wrong at every cluster. It finds what one
// thread finds with one thread's budget, and throws away a small share of that work at most.
TEST(ThoroughScan, ThreadsGuessingWrongEverywhereDoTheWorkOfOneThread)
{
    for (const char* kind : {"jpeg", "png", "gif"}) {
        SCOPED_TRACE(kind);
        const std::optional<OpenVolume> volume =
            PrepareImage(HostileVolume(std::string("bridges_") + kind, std::string("bridges-") + kind, "4", 512));
        ASSERT_TRUE(volume.has_value());
        ThoroughWork one;
        const std::string listing = ThoroughListing(*volume, 1, &one);
        EXPECT_GT(std::count(listing.begin(), listing.end(), '\n'), 5);
        EXPECT_EQ(one.Speculated, 0u);
        for (int jobs : {2, 3}) {
            ThoroughWork work;
            EXPECT_EQ(ThoroughListing(*volume, jobs, &work), listing) << jobs << " threads";
            EXPECT_EQ(work.Carving, one.Carving) << jobs << " threads";
            EXPECT_GT(work.Speculated, 0u) << jobs << " threads";
            EXPECT_LE(work.Speculated, one.Carving / 4) << jobs << " threads";
        }
    }
}

} // namespace
