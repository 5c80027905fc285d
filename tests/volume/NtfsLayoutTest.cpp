#include "VolumeTestSupport.h"

#include "support/SyntheticNtfs.h"

#include <cstring>
#include <filesystem>
#include <random>
#include <sstream>

namespace {

// The images are small, but the bitmap a volume may have is bounded by its size: the test
// volumes reach on, sparse and zero, to a size whose bitmap has room for the runs under test.
constexpr std::uint64_t VolumeBytes = std::uint64_t{1} << 30;

// The bitmap length the volume allows: one bit per cluster, rounded up to whole bytes.
std::uint64_t BitmapBytesOfVolume(const NtfsImagePlan& plan, std::uint64_t volumeBytes = VolumeBytes)
{
    return (volumeBytes / ClusterBytes(plan) + 7) / 8;
}

bool operator==(const DataRun& a, const DataRun& b)
{
    return a.StartCluster == b.StartCluster && a.Length == b.Length;
}

// Loads the bitmap of a synthetic image into a fresh layout; true when LoadClusterBitmap succeeds.
bool LoadSynthetic(const NtfsImagePlan& plan, VolumeLayout& layout, const std::string& name = "ntfs.img")
{
    const std::string path = WriteImage(name, MakeNtfsImage(plan));
    std::filesystem::resize_file(path, std::max<std::uint64_t>(VolumeBytes, plan.ImageBytes));
    TestVolume volume = UseVolume(path);
    EXPECT_EQ(volume.Kind(), 64);
    const bool loaded = volume.LoadBitmap();
    layout = std::move(volume.Layout);
    return loaded;
}

void ExpectRuns(const VolumeLayout& layout, const NtfsImagePlan& plan, const std::vector<DataRun>& runs)
{
    ASSERT_EQ(layout.DataRuns.size(), runs.size());
    for (std::size_t i = 0; i < runs.size(); ++i)
        EXPECT_TRUE(layout.DataRuns[i] == runs[i]) << "run " << i << ": " << layout.DataRuns[i].StartCluster
                                                   << "+" << layout.DataRuns[i].Length;
    Bytes expected = ExpectedBitmap(plan, runs);
    expected.resize(std::min<std::size_t>(expected.size(), BitmapBytesOfVolume(plan)));
    EXPECT_EQ(layout.ClusterBitmapLength, expected.size());
    EXPECT_TRUE(layout.ClusterBitmap == expected);
}

NtfsImagePlan WithRuns(const Bytes& runList)
{
    NtfsImagePlan plan;
    plan.Attributes = {OtherAttribute(0x10), OtherAttribute(0x30), DataAttribute(runList)};
    return plan;
}

} // namespace

TEST(NtfsLayout, OneRunFillsTheWholeBitmapInOneRead)
{
    VolumeLayout layout;
    for (const std::uint8_t sectorsPerCluster : {1, 2, 8}) {
        NtfsImagePlan plan = WithRuns(MakeRun(4, 1, 100, 1));
        plan.SectorsPerCluster = sectorsPerCluster;
        plan.ImageBytes = 1024 * 1024;
        ASSERT_TRUE(LoadSynthetic(plan, layout)) << int{sectorsPerCluster};
        ExpectRuns(layout, plan, {{100, 4}});
        EXPECT_EQ(layout.ClusterBitmapLength, 4u * sectorsPerCluster * 512);
    }
}

TEST(NtfsLayout, SecondRunBeforeTheFirstForEveryOffsetWidth)
{
    VolumeLayout layout;
    for (std::size_t width = 1; width <= 8; ++width) {
        const NtfsImagePlan plan = WithRuns(Join({MakeRun(3, 1, 200, 2), MakeRun(2, 1, -120, width)}));
        ASSERT_TRUE(LoadSynthetic(plan, layout)) << "offset width " << width;
        ExpectRuns(layout, plan, {{200, 3}, {80, 2}});
    }
}

TEST(NtfsLayout, RunListEndsAtASparseRunOrAZeroLengthField)
{
    VolumeLayout layout;
    const NtfsImagePlan sparse = WithRuns(Join({MakeRun(2, 1, 100, 1), MakeRun(5, 1, 0, 0), MakeRun(2, 1, 20, 1)}));
    ASSERT_TRUE(LoadSynthetic(sparse, layout));
    ExpectRuns(layout, sparse, {{100, 2}});

    const NtfsImagePlan noLength = WithRuns(Join({MakeRun(2, 1, 100, 1), MakeRun(0, 0, 10, 1), MakeRun(2, 1, 20, 1)}));
    ASSERT_TRUE(LoadSynthetic(noLength, layout));
    ExpectRuns(layout, noLength, {{100, 2}});
}

TEST(NtfsLayout, LengthWiderThan32BitsCountsAsNoClusters)
{
    VolumeLayout layout;
    const NtfsImagePlan plan = WithRuns(Join({MakeRun(2, 1, 100, 1), MakeRun(std::uint64_t{1} << 32, 5, 10, 1), MakeRun(1, 1, 10, 1)}));
    ASSERT_TRUE(LoadSynthetic(plan, layout));
    ExpectRuns(layout, plan, {{100, 2}, {110, 0}, {120, 1}});
}

TEST(NtfsLayout, LaterDataAttributeWinsAndHigherTypeEndsTheWalk)
{
    VolumeLayout layout;
    NtfsImagePlan twoData;
    twoData.Attributes = {DataAttribute(MakeRun(1, 1, 70, 1)), DataAttribute(MakeRun(2, 1, 90, 1))};
    ASSERT_TRUE(LoadSynthetic(twoData, layout));
    ExpectRuns(layout, twoData, {{90, 2}});

    for (const std::uint32_t stop : {0x90u, 0xA0u, 0xB0u, 0xFFFFFFFFu}) {
        NtfsImagePlan before;
        before.Attributes = {OtherAttribute(0x10), OtherAttribute(stop), DataAttribute(MakeRun(1, 1, 70, 1))};
        EXPECT_FALSE(LoadSynthetic(before, layout)) << std::hex << stop;

        NtfsImagePlan after;
        after.Attributes = {DataAttribute(MakeRun(1, 1, 70, 1)), OtherAttribute(stop), DataAttribute(MakeRun(2, 1, 90, 1))};
        ASSERT_TRUE(LoadSynthetic(after, layout)) << std::hex << stop;
        ExpectRuns(layout, after, {{70, 1}});
    }
}

TEST(NtfsLayout, OnlyTheFirstTwoSignatureBytesCount)
{
    VolumeLayout layout;
    NtfsImagePlan plan = WithRuns(MakeRun(1, 1, 70, 1));
    plan.Signature = "FIxx";
    EXPECT_TRUE(LoadSynthetic(plan, layout));
    for (const char* other : {"BAAD", "IF\0\0", "fi\0\0", "FJLE"}) {
        plan.Signature = std::string(other, 4);
        EXPECT_FALSE(LoadSynthetic(plan, layout)) << other;
        EXPECT_EQ(layout.ClusterBitmapLength, 0u);
    }
}

TEST(NtfsLayout, UpdateSequencePutsBackTheBytesOfEachBlock)
{
    VolumeLayout layout;
    // The run list straddles the end of the first block: bytes 510 and 511 on disk hold the
    // check value until the update sequence restores them.
    NtfsImagePlan plan;
    Bytes filler = OtherAttribute(0x10);
    filler.resize(512 - 0x38 - 0x40 - 2 - 8, 0);
    PutLE(filler, 4, filler.size(), 4);
    plan.Attributes = {filler, DataAttribute(Join({MakeRun(1, 1, 60, 1), MakeRun(2, 1, 40, 1), MakeRun(3, 1, 20, 1)}))};
    ASSERT_TRUE(LoadSynthetic(plan, layout));
    ExpectRuns(layout, plan, {{60, 1}, {100, 2}, {120, 3}});
}

TEST(NtfsLayout, UnreadableRunStaysFree)
{
    VolumeLayout layout;
    // The volume ends at cluster 2^21: the second run lies past the end.
    NtfsImagePlan plan = WithRuns(Join({MakeRun(2, 1, 100, 1), MakeRun(3, 2, 2100000, 3), MakeRun(1, 1, -100, 2)}));
    ASSERT_TRUE(LoadSynthetic(plan, layout));
    ExpectRuns(layout, plan, {{100, 2}, {2100100, 3}, {2100000, 1}});
    EXPECT_EQ(layout.ClusterBitmap[2 * 512], 0);
}

// Damaged records are refused; none of them is read past.
TEST(NtfsLayout, DamagedRecordsAreRefused)
{
    VolumeLayout layout;
    struct Case {
        const char* What;
        NtfsImagePlan Plan;
    };
    std::vector<Case> cases;
    auto add = [&](const char* what, auto change) {
        NtfsImagePlan plan = WithRuns(MakeRun(1, 1, 70, 1));
        change(plan);
        cases.push_back({what, plan});
    };
    add("fix-up count above 3", [](NtfsImagePlan& s) { s.FixupCount = 4; });
    add("fix-up array past the record", [](NtfsImagePlan& s) { s.FixupOffset = 1020; });
    add("first attribute past the record", [](NtfsImagePlan& s) { s.FirstAttribute = 1024; });
    add("first attribute at the very end", [](NtfsImagePlan& s) { s.FirstAttribute = 1022; s.Attributes.clear(); });
    add("attribute length of 0", [](NtfsImagePlan& s) { PutLE(s.Attributes[1], 4, 0, 4); });
    add("walk runs off the record", [](NtfsImagePlan& s) {
        s.Attributes.clear();
        for (int i = 0; i < 50; ++i)
            s.Attributes.push_back(OtherAttribute(0x10));
    });
    add("run list offset past the record", [](NtfsImagePlan& s) { PutLE(s.Attributes[2], 0x20, 0xFF00, 2); });
    add("no data attribute", [](NtfsImagePlan& s) { s.Attributes.pop_back(); });
    add("run list of no clusters", [](NtfsImagePlan& s) { s.Attributes[2] = DataAttribute({}); });
    add("sectors of 4096 bytes", [](NtfsImagePlan& s) { s.BytesPerSector = 4096; s.MftCluster = 2; });
    add("MFT cluster of 2^32, past the end", [](NtfsImagePlan& s) { s.MftCluster = std::uint64_t{1} << 32; });
    add("MFT cluster past any device", [](NtfsImagePlan& s) { s.MftCluster = SectorIndexLimit; });
    add("MFT past the end", [](NtfsImagePlan& s) { s.MftCluster = 100000; });
    add("run past any device", [](NtfsImagePlan& s) {
        s.SectorsPerCluster = 8;
        s.Attributes[2] = DataAttribute(MakeRun(1, 1, static_cast<std::int64_t>(SectorIndexLimit / 8), 7));
    });
    for (const Case& c : cases) {
        EXPECT_FALSE(LoadSynthetic(c.Plan, layout)) << c.What;
        EXPECT_EQ(layout.ClusterBitmapLength, 0u) << c.What;
    }
}

TEST(NtfsLayout, RecordOfOtherBytesIsRefused)
{
    NtfsImagePlan plan;
    Bytes image = MakeNtfsImage(plan);
    std::mt19937 random(7);
    for (std::size_t i = 28 * 512; i < 30 * 512; ++i)
        image[i] = static_cast<std::uint8_t>(random());
    image[28 * 512] = 'X';
    TestVolume volume = UseVolume(WriteImage("other.img", image));
    ASSERT_EQ(volume.Kind(), 64);
    EXPECT_FALSE(volume.LoadBitmap());
}

TEST(NtfsLayout, RunListIsCutWhereItStopsFitting)
{
    VolumeLayout layout;
    // A second run that would start past any device's sectors, and a run list that runs off the
    // end of the record: the runs before them stand.
    const NtfsImagePlan wraps = WithRuns(Join({MakeRun(2, 1, 100, 1), MakeRun(1, 1, static_cast<std::int64_t>(SectorIndexLimit), 7)}));
    ASSERT_TRUE(LoadSynthetic(wraps, layout));
    ExpectRuns(layout, wraps, {{100, 2}});

    // A distance near the 64-bit limit must not overflow the running cluster on its way out.
    const NtfsImagePlan huge = WithRuns(Join({MakeRun(2, 1, 100, 1), MakeRun(1, 1, INT64_MAX, 8)}));
    ASSERT_TRUE(LoadSynthetic(huge, layout));
    ExpectRuns(layout, huge, {{100, 2}});

    // The run list sits at the end of the record; its second run needs one byte more than is left.
    NtfsImagePlan offEnd = WithRuns({});
    const std::size_t dataAttribute = 0x38 + 2 * 0x18;
    PutLE(offEnd.Attributes[2], 0x20, 1018 - dataAttribute, 2);
    offEnd.Patches = {{1018, Join({MakeRun(2, 1, 100, 1), MakeRun(1, 1, 10, 2)})}};
    ASSERT_TRUE(LoadSynthetic(offEnd, layout));
    ExpectRuns(layout, offEnd, {{100, 2}});
}

// A raised run length (5 bytes of the run list) once made the scan walk far past the volume's end.
// The bitmap is cut where the volume's clusters end; the runs before the cut are read as they are.
TEST(NtfsLayout, BitmapEndsWhereTheVolumeDoes)
{
    VolumeLayout layout;
    for (const std::uint8_t sectorsPerCluster : {1, 8}) {
        SCOPED_TRACE(int{sectorsPerCluster});
        NtfsImagePlan raised = WithRuns(Join({MakeRun(2, 1, 100, 1), MakeRun(0xFFFFFFFF, 4, 70, 1), MakeRun(4, 1, 10, 1)}));
        raised.SectorsPerCluster = sectorsPerCluster;
        raised.ImageBytes = 1024 * 1024;
        ASSERT_TRUE(LoadSynthetic(raised, layout));
        const std::uint64_t needed = BitmapBytesOfVolume(raised);
        const std::uint64_t clusterBytes = ClusterBytes(raised);
        EXPECT_EQ(layout.ClusterBitmapLength, needed);
        EXPECT_EQ(layout.ClusterBitmap.size(), needed);
        const std::uint64_t secondRun = (needed + clusterBytes - 1) / clusterBytes - 2;
        ExpectRuns(layout, raised, {{100, 2}, {170, static_cast<std::uint32_t>(secondRun)}});
    }

    // A volume whose clusters need less than the bitmap file's one cluster: the bytes past them
    // are not part of the walk.
    NtfsImagePlan small = WithRuns(MakeRun(1, 1, 100, 1));
    TestVolume volume = UseVolume(WriteImage("small.img", MakeNtfsImage(small)));
    ASSERT_EQ(volume.Kind(), 64);
    ASSERT_TRUE(volume.LoadBitmap());
    EXPECT_EQ(volume.Layout.ClusterBitmapLength, BitmapBytesOfVolume(small, small.ImageBytes));
    EXPECT_EQ(volume.Layout.ClusterBitmapLength, 128u);
}

TEST(NtfsLayout, FailedLoadKeepsThePreviousBitmap)
{
    VolumeLayout layout;
    const NtfsImagePlan good = WithRuns(MakeRun(2, 1, 100, 1));
    ASSERT_TRUE(LoadSynthetic(good, layout));
    NtfsImagePlan bad = good;
    bad.Signature = "BAAD";
    EXPECT_FALSE(LoadClusterBitmap(VolumeSource::Open(WriteImage("bad.img", MakeNtfsImage(bad))), layout));
    EXPECT_EQ(layout.ClusterBitmapLength, 0u);
    EXPECT_EQ(layout.ClusterBitmap.size(), 1024u);
}

TEST(NtfsLayout, ClusterToSectorHas64Bits)
{
    VolumeLayout layout;
    layout.FileSystemKind = FileSystemKind::Ntfs;
    layout.SectorsPerCluster = 128;
    EXPECT_EQ(layout.NtfsClusterToSector(0), 0u);
    EXPECT_EQ(layout.NtfsClusterToSector(0xFFFFFFFFu), 0xFFFFFFFFull * 128);
    EXPECT_EQ(layout.ClusterSector(0xFFFFFFFFu), 0xFFFFFFFFull * 128);
    EXPECT_EQ(layout.ClusterSector(0x123456789ull), 0x123456789ull * 128);
    EXPECT_EQ(layout.ClusterSector(3), 384u);
}

// The real volumes: the run list and bitmap ntfsinfo and ntfscat report for $Bitmap.
TEST(NtfsLayout, RealVolumesMatchNtfsTools)
{
    const auto volumes = RealVolumes();
    for (const char* name : {"ntfs_c4096", "ntfs_c512"}) {
        SCOPED_TRACE(name);
        const std::string path = (volumes / (std::string(name) + ".img")).string();
        TestVolume volume = UseVolume(path);
        ASSERT_EQ(volume.Kind(), 64);
        ASSERT_TRUE(volume.LoadBitmap());
        const VolumeLayout& layout = volume.Layout;

        const auto info = ToolFields(RunCommand("ntfsinfo -f -m '" + path + "' 2>/dev/null").Output);
        EXPECT_EQ(layout.BytesPerSector, std::stoi(info.at("Sector Size")));
        EXPECT_EQ(layout.BytesPerSector * layout.SectorsPerCluster, std::stoi(info.at("Cluster Size")));
        // The bitmap file's whole clusters, cut where the volume's clusters end.
        const std::uint64_t clusters = std::filesystem::file_size(path) / (layout.BytesPerSector * layout.SectorsPerCluster);
        EXPECT_EQ(layout.ClusterBitmapLength, std::min<std::uint64_t>(std::stoull(info.at("Attribute Allocated Size")), (clusters + 7) / 8));

        // "Runlist:  VCN  LCN  Length", then one "0x.. 0x.. 0x.." line per run.
        const std::string dump = RunCommand("ntfsinfo -f -v -i 6 '" + path + "' 2>/dev/null").Output;
        std::istringstream lines(dump.substr(dump.find("Runlist:")));
        std::string line;
        std::getline(lines, line);
        std::vector<DataRun> runs;
        while (std::getline(lines, line) && line.find("0x") != std::string::npos) {
            std::istringstream fields(line);
            std::string vcn, lcn, length;
            fields >> vcn >> lcn >> length;
            runs.push_back({static_cast<std::uint32_t>(std::stoul(lcn, nullptr, 16)), static_cast<std::uint32_t>(std::stoul(length, nullptr, 16))});
        }
        ASSERT_FALSE(runs.empty());
        ASSERT_EQ(layout.DataRuns.size(), runs.size());
        for (std::size_t i = 0; i < runs.size(); ++i)
            EXPECT_TRUE(layout.DataRuns[i] == runs[i]);

        const std::string bitmap = RunCommand("ntfscat -f '" + path + "' '$Bitmap' 2>/dev/null").Output;
        ASSERT_FALSE(bitmap.empty());
        ASSERT_LE(bitmap.size(), layout.ClusterBitmap.size());
        EXPECT_EQ(std::memcmp(bitmap.data(), layout.ClusterBitmap.data(), bitmap.size()), 0);
        EXPECT_NE(layout.ClusterBitmap[0], 0) << "the metadata clusters are in use";
    }
}
