// Partition tables: disk images partitioned by sfdisk and sgdisk list as the tools made them, with
// the file system inside each partition; bare volumes list nothing; tables that point past the
// source, overlap or loop (built byte by byte: no tool writes them) are refused or cut short.
#include "platform/FileDescriptor.h"
#include "platform/PartitionTable.h"

#include "support/Commands.h"
#include "support/MediaVolumes.h"
#include "support/VolumeImages.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <fcntl.h>

namespace {

PartitionTable ListOf(const std::string& path)
{
    const FileDescriptor source(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    EXPECT_TRUE(source.Valid()) << path;
    return ListPartitions(source.Get());
}

TEST(PartitionTable, ListsWhatSfdiskAndSgdiskWrote)
{
    for (const auto& [image, scheme] : {std::pair{"mbr", "dos"}, std::pair{"gpt", "gpt"}}) {
        SCOPED_TRACE(image);
        const std::vector<MediaPartition> expected = ReadPartitionManifest(image);
        ASSERT_FALSE(expected.empty());
        const PartitionTable table = ListOf(MediaVolumePath(std::string(image) + ".img"));
        EXPECT_EQ(table.Scheme, scheme);
        EXPECT_TRUE(table.Refused.empty());
        ASSERT_EQ(table.Partitions.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(table.Partitions[i].Number, expected[i].Number);
            EXPECT_EQ(table.Partitions[i].Start, expected[i].Start);
            EXPECT_EQ(table.Partitions[i].Size, expected[i].Size);
            EXPECT_EQ(table.Partitions[i].Type, expected[i].Type);
            EXPECT_EQ(table.Partitions[i].FileSystem, expected[i].FileSystem);
        }
    }
}

TEST(PartitionTable, ABareVolumeHasNoTable)
{
    // FAT and NTFS boot sectors end in 0x55AA as an MBR does: they must not pass for one.
    for (const std::string& path : {(RealVolumes() / "fat32_s8.img").string(), (RealVolumes() / "fat16_s4.img").string(),
                                    (RealVolumes() / "ntfs_c4096.img").string(), MediaVolumePath("exfat_c4k.img")}) {
        if (!std::filesystem::exists(path))
            continue;   // the exFAT volume needs FUSE
        const PartitionTable table = ListOf(path);
        EXPECT_EQ(table.Scheme, "") << path;
        EXPECT_TRUE(table.Partitions.empty()) << path;
        EXPECT_TRUE(table.Refused.empty()) << path;
    }
}

TEST(PartitionTable, AnImageCutShortOffersNothingPastItsEnd)
{
    // As a copy of a disk that stopped early. libblkid no longer trusts a GPT whose usable area
    // passes the end (nor entries outside that area), so only the protective MBR is left.
    const std::string path = ScratchPath("cut.img");
    ASSERT_TRUE(Shell("cp " + ShellQuoted(MediaVolumePath("gpt.img")) + " " + ShellQuoted(path)));
    std::filesystem::resize_file(path, 52u << 20);
    const PartitionTable table = ListOf(path);
    EXPECT_NE(table.Scheme, "gpt");
    for (const Partition& partition : table.Partitions)
        EXPECT_LE(partition.Start + partition.Size, 52u << 20) << partition.Number;
    for (const RefusedPartition& refused : table.Refused)
        EXPECT_EQ(refused.Fault, PartitionFault::PastSource) << refused.Entry.Number;
}

// ---- tables no tool writes --------------------------------------------------------------------

constexpr std::uint64_t Sector = 512;

struct MbrEntry {
    std::uint8_t Type = 0;
    std::uint32_t Start = 0;   // sectors
    std::uint32_t Size = 0;    // sectors
};

// A partition sector (MBR or EBR) with up to four entries at sector.
void PutTable(Bytes& image, std::uint64_t sector, const std::vector<MbrEntry>& entries)
{
    const std::size_t base = static_cast<std::size_t>(sector * Sector);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::size_t at = base + 446 + 16 * i;
        PutLE(image, at + 4, entries[i].Type, 1);
        PutLE(image, at + 8, entries[i].Start, 4);
        PutLE(image, at + 12, entries[i].Size, 4);
    }
    PutLE(image, base + 510, 0xAA55, 2);
}

// image written to a scratch file grown to sectors sectors (a hole past the written bytes).
std::string SourceOf(const std::string& name, const Bytes& image, std::uint64_t sectors)
{
    const std::string path = WriteImage(name, image);
    std::filesystem::resize_file(path, sectors * Sector);
    return path;
}

std::vector<int> Numbers(const std::vector<Partition>& partitions)
{
    std::vector<int> numbers;
    for (const Partition& partition : partitions)
        numbers.push_back(partition.Number);
    return numbers;
}

TEST(PartitionTable, RefusesPartitionsPastTheSourceOrOverlapping)
{
    struct Case {
        const char* What;
        std::vector<MbrEntry> Entries;
        std::vector<int> Kept;
        std::vector<std::pair<int, PartitionFault>> Refused;
    };
    const Case cases[] = {
        {"one ends past the source", {{0x0c, 2048, 8192}, {0x07, 20480, 20000}}, {1}, {{2, PartitionFault::PastSource}}},
        {"one starts past the source", {{0x0c, 2048, 8192}, {0x07, 40000, 100}}, {1}, {{2, PartitionFault::PastSource}}},
        {"two overlap", {{0x0c, 2048, 8192}, {0x07, 8192, 4096}, {0x0b, 20480, 4096}}, {3},
         {{1, PartitionFault::Overlaps}, {2, PartitionFault::Overlaps}}},
        {"one lies inside another", {{0x0c, 2048, 20000}, {0x07, 4096, 100}}, {}, {{1, PartitionFault::Overlaps}, {2, PartitionFault::Overlaps}}},
        {"end to end is no overlap", {{0x0c, 2048, 8192}, {0x07, 10240, 8192}}, {1, 2}, {}},
    };
    for (const Case& c : cases) {
        Bytes image;
        PutTable(image, 0, c.Entries);
        const PartitionTable table = ListOf(SourceOf("mbr.img", image, 32768));   // 16 MiB
        EXPECT_EQ(table.Scheme, "dos") << c.What;
        EXPECT_EQ(Numbers(table.Partitions), c.Kept) << c.What;
        std::vector<std::pair<int, PartitionFault>> refused;
        for (const RefusedPartition& r : table.Refused)
            refused.emplace_back(r.Entry.Number, r.Fault);
        std::sort(refused.begin(), refused.end());
        EXPECT_EQ(refused, c.Refused) << c.What;
    }
}

TEST(PartitionTable, ALoopOfExtendedBootRecordsEnds)
{
    struct Case {
        const char* What;
        std::vector<std::pair<std::uint64_t, std::vector<MbrEntry>>> Records;   // EBR sector, entries (relative)
        std::size_t Logical;
    };
    const std::uint64_t ext = 2048;
    const Case cases[] = {
        {"a record linking to itself", {{ext, {{0x0c, 64, 1000}, {0x05, 0, 8192}}}}, 1},
        {"two records linking to each other", {{ext, {{0x0c, 64, 1000}, {0x05, 4096, 2048}}}, {ext + 4096, {{0x07, 64, 1000}, {0x05, 0, 8192}}}}, 2},
    };
    for (const Case& c : cases) {
        Bytes image;
        PutTable(image, 0, {{0x05, static_cast<std::uint32_t>(ext), 30000}});
        for (const auto& [sector, entries] : c.Records)
            PutTable(image, sector, entries);
        const PartitionTable table = ListOf(SourceOf("loop.img", image, 32768));
        EXPECT_EQ(table.Partitions.size(), c.Logical) << c.What;
        EXPECT_TRUE(table.Refused.empty()) << c.What;
    }
}

TEST(PartitionTable, AChainOfThousandsOfLogicalPartitionsIsCut)
{
    // Every record holds a distinct data partition, so no guard against repeats stops the walk.
    constexpr std::uint64_t ext = 2048;
    constexpr std::uint32_t step = 4;   // sectors per record and its partition
    constexpr std::uint32_t records = 5000;
    Bytes image;
    PutTable(image, 0, {{0x05, static_cast<std::uint32_t>(ext), records * step}});
    for (std::uint32_t i = 0; i < records; ++i)
        PutTable(image, ext + i * step, {{0x0c, 1, step - 1}, {0x05, (i + 1) * step, step}});
    const PartitionTable table = ListOf(SourceOf("chain.img", image, ext + records * step + 64));
    EXPECT_LE(table.Partitions.size() + table.Refused.size(), static_cast<std::size_t>(MaxPartitions));
    EXPECT_GT(table.Partitions.size(), 50u);
}

} // namespace
