// The walk of the FAT and NTFS scans over small synthetic allocation tables: which clusters start
// a run, how long each run read is, where the walk goes next, where it ends, Stop and the gauge.
// Clusters are 512 bytes; a "signature" is "GIF" at a cluster start. Offers are recorded as
// (cluster, bytes from that cluster to the end of the run read).
#include "discovery/ReadAhead.h"
#include "discovery/ScanSteps.h"
#include "discovery/Scans.h"
#include "support/Files.h"
#include "support/RecordingHost.h"
#include "support/Scratch.h"
#include "volume/Unit0.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <random>
#include <ostream>
#include <utility>
#include <vector>

namespace {

constexpr int Cluster = 512;

using Offers = std::vector<std::pair<std::int32_t, std::size_t>>;

Offers Recorded(const RecordingHost& host)
{
    Offers offers;
    for (const Offer& offer : host.Offers) {
        EXPECT_EQ(offer.Head.size() >= 3 ? std::string(offer.Head.begin(), offer.Head.begin() + 3) : "", "GIF");
        offers.emplace_back(offer.Cluster, offer.Bytes);
    }
    return offers;
}

// Writes an image whose cluster n lies at byte (n - firstCluster) * 512 and carries "GIF" where asked.
void WriteImage(const std::string& path, std::int64_t clusters, std::int64_t firstCluster, const std::vector<std::int64_t>& signatures)
{
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(clusters * Cluster), 0x5A);
    for (std::int64_t cluster : signatures) {
        const std::size_t at = static_cast<std::size_t>((cluster - firstCluster) * Cluster);
        bytes[at] = 'G';
        bytes[at + 1] = 'I';
        bytes[at + 2] = 'F';
    }
    WriteFileBytes(path, bytes);
}

struct FreeRange {
    std::int32_t First, Last;
};

struct FatCase {
    const char* Name;
    std::uint32_t TotalClusters;
    std::vector<FreeRange> Free;          // every other entry is in use
    std::vector<std::int64_t> Signatures;
    Offers Expected;
    int FatEntries = 0;                   // entries held in FatImage; 0: TotalClusters + 64
    std::uint8_t Kind = 32;
};

// Cluster n of the FAT scan is at sector n - 2: no reserved sectors, no FAT, no root directory.
OpenVolume PrepareFat(const FatCase& c, const std::string& image)
{
    const int entries = c.FatEntries ? c.FatEntries : static_cast<int>(c.TotalClusters) + 64;
    const int width = c.Kind == 32 ? 4 : 2;
    auto layout = std::make_shared<VolumeLayout>();
    layout->BytesPerSector = Cluster;
    layout->SectorsPerCluster = 1;
    layout->FileSystemKind = static_cast<FileSystemKind>(c.Kind);
    layout->TotalClusters = c.TotalClusters;
    layout->FatImage.assign(static_cast<std::size_t>(entries * width), 0xFF);
    for (const FreeRange& range : c.Free)
        for (int n = range.First; n <= range.Last && n < entries; ++n)
            std::fill_n(layout->FatImage.begin() + n * width, width, 0);
    layout->FatBytes = static_cast<std::int32_t>(layout->FatImage.size());
    WriteImage(image, c.TotalClusters + 64, 2, c.Signatures);
    return OpenVolume(VolumeSource::Open(image), std::move(layout));
}

void PrintTo(const FatCase& c, std::ostream* os)
{
    *os << c.Name;
}

class FatTraversal : public testing::TestWithParam<FatCase> {};

TEST_P(FatTraversal, OffersTheExpectedRuns)
{
    const FatCase& c = GetParam();
    const std::string image = FreshFolder("fat_traversal") + "/volume.img";
    const OpenVolume volume = PrepareFat(c, image);
    // Reading each run on the spot or ahead on a thread walks alike.
    for (const bool readAhead : {false, true}) {
        RecordingHost host;
        FATFind(volume, host, readAhead);
        EXPECT_EQ(Recorded(host), c.Expected) << "read ahead " << readAhead;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FatTraversal, testing::Values(
    FatCase{"UsedClusterNeverStartsARun", 200, {}, {50}, {}},
    FatCase{"RunEndsAtUsedEntry", 200, {{100, 104}, {106, 107}}, {102, 106}, {{102, 3 * Cluster}, {106, 2 * Cluster}}},
    // Without a candidate the walk moves 32 on: 133 is the next step, 132 is never looked at.
    FatCase{"NoCandidateAdvances33", 200, {{100, 104}, {130, 140}}, {132, 134}, {{134, 7 * Cluster}}},
    FatCase{"LoneFreeClusterReads32", 200, {{100, 100}}, {120}, {{120, 12 * Cluster}}},
    // 40 free: 32 are read; after the find the walk goes on at 133, passing over 132.
    FatCase{"ClusterAfterRunPassedOver", 200, {{100, 139}}, {110, 132, 134}, {{110, 22 * Cluster}, {134, 6 * Cluster}}},
    FatCase{"OnlyFirstOfTwoInARun", 200, {{100, 110}}, {102, 105}, {{102, 9 * Cluster}}},
    FatCase{"LastStepIsTotalMinus8", 200, {{192, 193}}, {192}, {{192, 2 * Cluster}}},
    FatCase{"BeyondTotalMinus8NoStep", 200, {{193, 194}}, {193}, {}},
    // Entries past the FAT copy count as free: 151 starts a run of 32.
    FatCase{"EntriesPastFatAreFree", 200, {}, {160}, {{160, 23 * Cluster}}, 151},
    FatCase{"Fat16TwoByteEntries", 200, {{100, 104}}, {101}, {{101, 4 * Cluster}}, 0, 16},
    FatCase{"EightClustersScanNothing", 8, {{2, 7}}, {2, 3}, {}},
    FatCase{"UnknownSizeScansNothing", 0, {{2, 7}}, {2, 3}, {}}),
    [](const testing::TestParamInfo<FatCase>& info) { return std::string(info.param.Name); });

struct NtfsCase {
    const char* Name;
    std::uint64_t Length;                 // bitmap bytes; the image holds 8 * Length clusters
    std::vector<std::uint64_t> FreeBytes; // every other byte is non-zero
    std::vector<std::int64_t> Signatures;
    Offers Expected;
};

OpenVolume PrepareNtfs(const NtfsCase& c, const std::string& image)
{
    auto layout = std::make_shared<VolumeLayout>();
    layout->BytesPerSector = Cluster;
    layout->SectorsPerCluster = 1;
    layout->FileSystemKind = FileSystemKind::Ntfs;
    layout->ClusterBitmap.assign(c.Length, 0x01);
    for (std::uint64_t free : c.FreeBytes)
        layout->ClusterBitmap[free] = 0;
    layout->ClusterBitmapLength = c.Length;
    WriteImage(image, static_cast<std::int64_t>(c.Length * 8), 0, c.Signatures);
    return OpenVolume(VolumeSource::Open(image), std::move(layout));
}

void PrintTo(const NtfsCase& c, std::ostream* os)
{
    *os << c.Name;
}

class NtfsTraversal : public testing::TestWithParam<NtfsCase> {};

TEST_P(NtfsTraversal, OffersTheExpectedChunks)
{
    const NtfsCase& c = GetParam();
    const std::string image = FreshFolder("ntfs_traversal") + "/volume.img";
    const OpenVolume volume = PrepareNtfs(c, image);
    for (const bool readAhead : {false, true}) {
        RecordingHost host;
        NTFSFind(volume, host, readAhead);
        EXPECT_EQ(Recorded(host), c.Expected) << "read ahead " << readAhead;
    }
}

std::vector<std::uint64_t> Range(std::uint64_t first, std::uint64_t last)
{
    std::vector<std::uint64_t> bytes;
    for (std::uint64_t b = first; b <= last; ++b)
        bytes.push_back(b);
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(Cases, NtfsTraversal, testing::Values(
    NtfsCase{"NoFreeByteNoRead", 100, {}, {84}, {}},
    NtfsCase{"FreeThenFreeReads256", 100, {10, 11}, {84}, {{84, 252 * Cluster}}},
    NtfsCase{"ChunkReachesNextFreeByte", 100, {10, 14}, {100}, {{100, 12 * Cluster}}},
    NtfsCase{"FifthClusterOfByte1000", 1100, {1000, 1001}, {8004}, {{8004, 252 * Cluster}}},
    // 48 clusters into a chunk of 256, with the byte examined next free: offered twice.
    NtfsCase{"SameClusterOfferedAgain", 100, Range(10, 40), {128}, {{128, 208 * Cluster}, {128, 256 * Cluster}}},
    // The walk starts at byte 3; after a find of a 32-byte chunk it examines 6 bytes further on.
    NtfsCase{"FirstByteExaminedIsThree", 100, {0, 1, 2, 3, 4}, {0, 8, 16, 24}, {{24, 256 * Cluster}}},
    NtfsCase{"AdvanceAfterFind", 100, Range(10, 30), {80, 120, 128}, {{80, 256 * Cluster}, {128, 256 * Cluster}}},
    // Bytes past the bitmap count as in use, so the chunk at the last byte is 32 bytes long.
    NtfsCase{"LastExaminedIsLengthMinus8", 100, {92}, {736}, {{736, 256 * Cluster}}},
    NtfsCase{"LastSevenBytesNeverStart", 100, {93, 99}, {744, 792}, {}},
    NtfsCase{"EightBytesScanNothing", 8, {3, 4}, {24}, {}}),
    [](const testing::TestParamInfo<NtfsCase>& info) { return std::string(info.param.Name); });

// Reads served from pieces read ahead give what reading on the spot gives: the same bytes,
// within a piece, across two pieces, outside the plan, ending past the volume's end (short) and
// starting past it (failed); a source that holds nothing fails every read.
TEST(ReadAhead, GivesWhatReadingOnTheSpotGives)
{
    const std::string image = FreshFolder("read_ahead") + "/volume.img";
    std::vector<std::uint8_t> bytes(300 * 1024 + 100);
    std::mt19937 random(7);
    for (std::uint8_t& byte : bytes)
        byte = static_cast<std::uint8_t>(random());
    WriteFileBytes(image, bytes);
    auto layout = std::make_shared<VolumeLayout>();
    layout->BytesPerSector = 512;
    layout->SectorsPerCluster = 8;
    constexpr std::size_t Longest = 16 * 1024;
    // The plan: every cluster but 20 to 29; the reads below also start where it has none.
    const auto plan = [cluster = std::uint64_t{0}](std::uint64_t& sector) mutable {
        while (++cluster < 100)
            if (cluster < 20 || cluster > 29) {
                sector = cluster * 8;
                return true;
            }
        return false;
    };
    const std::vector<std::pair<std::uint64_t, std::size_t>> reads = {
        {8, 4096}, {16, Longest}, {40, 100}, {120, Longest}, {200, Longest}, {230, 5000}, {500, Longest},
        {504, Longest}, {560, 512}, {590, Longest}, {599, 1024}, {640, 512}, {700, 1}};
    for (const bool holds : {true, false}) {
        const OpenVolume volume(holds ? VolumeSource::Open(image) : VolumeSource(), layout);
        ReadAhead ahead(volume, Longest, plan, true);
        std::vector<std::uint8_t> direct(Longest);
        for (const auto& [sector, count] : reads) {
            const bool read = volume.ReadVolumeSectors(static_cast<std::uint32_t>(sector), direct.data(), static_cast<std::int32_t>(count));
            const auto served = ahead.Read(sector, count, [] {});
            ASSERT_EQ(served.has_value(), read) << sector;
            if (read) {
                EXPECT_TRUE(std::equal(served->begin(), served->end(), direct.begin())) << sector;
            }
        }
    }
}

TEST(ScanStop, FatStopDuringRunMeasurementReadsNothingMore)
{
    const std::string image = FreshFolder("fat_stop") + "/volume.img";
    const OpenVolume volume = PrepareFat(FatCase{"", 200, {{2, 199}}, {2, 3, 4, 50, 150}, {}}, image);
    RecordingHost host;
    host.StopAtPump(2);   // the first pump of the first run measurement
    FATFind(volume, host);
    EXPECT_TRUE(host.Offers.empty());
    EXPECT_EQ(host.GaugeAdvances, host.GaugeAdvancesAtStop);
    // The remaining cluster numbers up to 192 are run out in one stretch: one more pump.
    EXPECT_EQ(host.Pumps, 3u);
}

TEST(ScanStop, NtfsStopRunsOutTheBitmapWithoutReading)
{
    const std::string image = FreshFolder("ntfs_stop") + "/volume.img";
    const OpenVolume volume = PrepareNtfs(NtfsCase{"", 100, Range(0, 99), {24, 400, 700}, {}}, image);
    RecordingHost host;
    host.StopAtPump(2);
    NTFSFind(volume, host);
    // Byte 3 gave a find, which moved the walk to byte 9; the stop came there, and the rest of
    // the bitmap up to byte 92 was run out without another pump, read or gauge step.
    ASSERT_EQ(host.Offers.size(), 1u);
    EXPECT_EQ(host.Offers[0].Cluster, 24);
    EXPECT_EQ(host.GaugeAdvances, host.GaugeAdvancesAtStop);
    EXPECT_EQ(host.Pumps, 2u);
}

TEST(ScanGauge, FollowsOnePointPerStepAndTrailsWhenStepsJump)
{
    const std::string image = FreshFolder("gauge") + "/volume.img";
    {
        // Every cluster in use: one step per cluster, up to 992 of 1000.
        const OpenVolume volume = PrepareFat(FatCase{"", 1000, {}, {}, {}}, image);
        RecordingHost host;
        FATFind(volume, host);
        EXPECT_EQ(host.GaugePercent(), 99);
        EXPECT_EQ(host.GaugeAdvances, 99u);
    }
    {
        // Every cluster free, nothing found: steps at 2, 35, ..., 992; one point each after the first.
        const OpenVolume volume = PrepareFat(FatCase{"", 1000, {{2, 1100}}, {}, {}}, image);
        RecordingHost host;
        FATFind(volume, host);
        EXPECT_EQ(host.GaugePercent(), 30);
    }
}

TEST(ScanGauge, PassingAllocatedStepsMovesTheGaugeAsEachStepWould)
{
    struct Case {
        int gauge;
        std::uint64_t first, last, total;
    };
    for (const Case c : {Case{0, 3, 992, 1000}, Case{0, 5, 7, 1000}, Case{40, 3, 60, 1000}, Case{0, 1, 77, 77},
                         Case{100, 1, 50, 100}, Case{7, 700, 650'000, 651'000},
                         Case{0, 2, 29, 30}}) {
        RecordingHost stepped;
        RecordingHost passed;
        for (int i = 0; i < c.gauge; ++i) {
            stepped.AdvanceGauge();
            passed.AdvanceGauge();
        }
        for (std::uint64_t done = c.first; done <= c.last; ++done)
            StepGauge(stepped, done, c.total);
        StepGaugeThrough(passed, c.first, c.last, c.total);
        EXPECT_EQ(passed.GaugePercent(), stepped.GaugePercent()) << c.first << ".." << c.last << " of " << c.total;
        // One call per point the gauge moves, not one per step.
        EXPECT_LE(passed.GaugeAdvances, static_cast<std::uint64_t>(c.gauge) + 101u);
    }
}

TEST(ScanGauge, PercentageIsComputedIn64Bits)
{
    RecordingHost host;
    for (int i = 0; i < 83; ++i)
        host.AdvanceGauge();
    // 50,000,000 x 100 does not fit 32 bits; the true percentage is 83.
    StepGauge(host, 50'000'000, 60'000'000);
    EXPECT_EQ(host.GaugePercent(), 83);
    StepGauge(host, 50'400'000, 60'000'000);
    EXPECT_EQ(host.GaugePercent(), 84);
}

} // namespace
