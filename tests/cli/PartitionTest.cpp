// quillory-cli on disk images with a partition table: probe lists the partitions, --partition picks
// one (or the only FAT, NTFS or exFAT one is taken), reads never leave it, and a table that is
// wrong is answered with a message, never with a read outside the source.
#include "support/Commands.h"
#include "support/Files.h"
#include "support/MediaVolumes.h"
#include "support/PhotoVolumes.h"
#include "support/Scratch.h"
#include "support/VolumeImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string PartitionListingLine(const MediaPartition& p)
{
    return "Partition=" + std::to_string(p.Number) + " Start=" + std::to_string(p.Start) + " Size="
        + std::to_string(p.Size) + " Type=" + p.Type + " FileSystem=" + p.FileSystem + "\n";
}

std::string PartitionListing(const std::string& image)
{
    std::string text;
    for (const MediaPartition& partition : ReadPartitionManifest(image))
        text += PartitionListingLine(partition);
    return text;
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST(CliPartitions, ProbeListsThePartitionsAndTheChosenLayout)
{
    const std::string mbr = MediaVolumePath("mbr.img");
    ASSERT_EQ(ReadPartitionManifest("mbr").size(), 2u);
    // Two to choose from: the list is the answer.
    CliResult result = RunCli({"probe", mbr});
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(result.Out, PartitionListing("mbr"));

    result = RunCli({"probe", mbr, "--partition", "1"});
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(result.Out.rfind(PartitionListing("mbr") + "FileSystemKind=32\n", 0), 0u) << result.Out;
    EXPECT_TRUE(Contains(result.Out, "TotalSectors=81920\n")) << result.Out;

    result = RunCli({"probe", "--partition", "5", mbr});
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(result.Out.rfind(PartitionListing("mbr") + "FileSystemKind=64\n", 0), 0u) << result.Out;
    EXPECT_TRUE(Contains(result.Out, "TotalSectors=32768\n")) << result.Out;

    // The GPT's exFAT partition is listed as one; the Linux one beside it holds no file system.
    result = RunCli({"probe", MediaVolumePath("gpt.img")});
    EXPECT_EQ(result.Out.rfind(PartitionListing("gpt"), 0), 0u) << result.Out;
    EXPECT_TRUE(Contains(result.Out, " FileSystem=exFAT\n")) << result.Out;
}

TEST(CliPartitions, FindAndRestorePickAPartition)
{
    const std::string mbr = MediaVolumePath("mbr.img");
    CliResult result = RunCli({"find", mbr});
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.Out, "");
    EXPECT_EQ(result.Err, mbr + " holds several partitions; choose one with --partition N:\n" + PartitionListing("mbr"));

    result = RunCli({"find", mbr, "--partition", "1"});
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_TRUE(Contains(result.Out, "\t320x240\n")) << result.Out;
    EXPECT_TRUE(Contains(result.Out, "\t160x120\n")) << result.Out;
    // The picture in the gap after the partition is never reached.
    EXPECT_EQ(std::count(result.Out.begin(), result.Out.end(), '\n'), 2) << result.Out;

    result = RunCli({"find", mbr, "--partition", "5", "--thorough"});
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(result.Out, "");

    const std::string folder = FreshFolder("partition_restore");
    result = RunCli({"restore", mbr, "--partition", "1", "--kind", "jpg", "--to", folder});
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    // The default restore writes the fixed run of 32 clusters, here the picture's first 16 KiB.
    const Bytes restored = ReadFileBytes(folder + "/Image 1.jpg");
    const Bytes original = ReadFileBytes(MediaVolumePath("pictures/mbr/P1.JPG"));
    ASSERT_EQ(restored.size(), 32u * 512);
    EXPECT_TRUE(std::equal(restored.begin(), restored.end(), original.begin()));

    const struct {
        std::vector<std::string> Args;
        int Exit;
        std::string Err;
    } refused[] = {
        {{"find", mbr, "--partition", "3"}, 1, mbr + " has no partition 3; its partitions:\n" + PartitionListing("mbr")},
        {{"find", mbr, "--partition", "0"}, 2, "--partition needs a whole number from 1 to 256\n"},
        {{"find", mbr, "--partition", "1", "--partition", "1"}, 2, "option '--partition' given twice\n"},
        {{"restore", VolumeImage("fat16_c2k"), "--partition", "1", "--to", folder}, 1,
         VolumeImage("fat16_c2k") + " holds no partition table, so it has no partition 1\n"},
    };
    for (const auto& c : refused) {
        result = RunCli(c.Args);
        EXPECT_EQ(result.ExitCode, c.Exit) << c.Args[2];
        EXPECT_EQ(result.Err.substr(0, c.Err.size()), c.Err) << c.Args[2];
    }
}

// The FAT scan reads whole runs of clusters, the last ones past the volume's end: cut out with the
// bytes after it, partition 1 shows the gap picture; read through the table, it never does.
TEST(CliPartitions, AFindOnAPartitionReadsNothingOutsideIt)
{
    const MediaPartition fat = ReadPartitionManifest("mbr").front();
    const Bytes disk = ReadFileBytes(MediaVolumePath("mbr.img"));
    std::ifstream gapFile(MediaVolumePath("mbr.gap"));
    std::uint64_t gap = 0;
    gapFile >> gap;
    ASSERT_GT(gap, fat.Start + fat.Size);
    const std::string cut = ScratchPath("partition1-and-after.img");
    WriteFileBytes(cut, Bytes(disk.begin() + static_cast<long>(fat.Start), disk.begin() + static_cast<long>(gap + 64 * 1024)));

    CliResult result = RunCli({"find", cut});
    EXPECT_TRUE(Contains(result.Out, "\t200x100\n")) << "the gap picture lies within the scan's reach: " << result.Out;
    result = RunCli({"find", MediaVolumePath("mbr.img"), "--partition", "1"});
    EXPECT_FALSE(Contains(result.Out, "\t200x100\n")) << result.Out;
}

// Tables no tool writes, built byte by byte: a partition past the end of the source, two that
// overlap, a loop of extended boot records. Each is a message; nothing outside the source is read.
TEST(CliPartitions, WrongTablesAreRefusedWithAMessage)
{
    struct Entry {
        std::uint8_t Type;
        std::uint32_t Start;
        std::uint32_t Sectors;
    };
    const auto table = [](Bytes& image, std::uint64_t sector, const std::vector<Entry>& entries) {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const std::size_t at = sector * 512 + 446 + 16 * i;
            PutLE(image, at + 4, entries[i].Type, 1);
            PutLE(image, at + 8, entries[i].Start, 4);
            PutLE(image, at + 12, entries[i].Sectors, 4);
        }
        PutLE(image, sector * 512 + 510, 0xAA55, 2);
    };
    const std::string fat = MediaVolumePath("mbr.img");   // its FAT32 boot sector makes partition 1 scannable
    const Bytes boot = [&] {
        const Bytes disk = ReadFileBytes(fat);
        return Bytes(disk.begin() + 1048576, disk.begin() + 1048576 + 512);
    }();
    const struct {
        const char* What;
        std::vector<Entry> Entries;
        std::vector<std::string> Args;
        std::string Err;
    } cases[] = {
        {"past the source", {{0x0c, 2048, 8192}, {0x0c, 16384, 1u << 30}}, {"--partition", "2"},
         "partition 2 of IMAGE lies outside the source and is not read\n"},
        {"overlapping", {{0x0c, 2048, 8192}, {0x0c, 4096, 8192}}, {"--partition", "1"},
         "partition 1 of IMAGE overlaps another partition and is not read\n"},
    };
    for (const auto& c : cases) {
        Bytes image(16 << 20, 0);
        table(image, 0, c.Entries);
        std::copy(boot.begin(), boot.end(), image.begin() + 2048 * 512);
        const std::string path = ScratchPath("table.img");
        WriteFileBytes(path, image);
        std::vector<std::string> args{"find", path};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        const CliResult result = RunCli(args);
        std::string expected = c.Err;
        expected.replace(expected.find("IMAGE"), 5, path);
        EXPECT_EQ(result.ExitCode, 1) << c.What;
        EXPECT_EQ(result.Err, expected) << c.What;
    }

    // Extended boot records linking to each other: the chain ends, the logical partitions are
    // listed once each.
    Bytes image(16 << 20, 0);
    table(image, 0, {{0x05, 2048, 30000}});
    table(image, 2048, {{0x0c, 64, 1000}, {0x05, 4096, 2048}});
    table(image, 2048 + 4096, {{0x07, 64, 1000}, {0x05, 0, 8192}});
    const std::string path = ScratchPath("loop.img");
    WriteFileBytes(path, image);
    const CliResult result = RunCli({"probe", path});
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(std::count(result.Out.begin(), result.Out.end(), '\n'), 2) << result.Out;
    EXPECT_TRUE(Contains(result.Err, "holds no partition with a FAT, NTFS or exFAT file system")) << result.Err;
}

} // namespace
