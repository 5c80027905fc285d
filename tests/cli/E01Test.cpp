// quillory-cli on E01 images that ewfacquire made of our raw volumes: the same finds, the same
// restored files and the same partitions as the raw image; a set with a segment missing or cut
// short is refused with a message.
#include "support/Commands.h"
#include "support/Files.h"
#include "support/MediaVolumes.h"
#include "support/PhotoVolumes.h"
#include "support/Scratch.h"
#include "support/VolumeImages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// An E01 set of raw in a fresh folder of the test, deflated, in segments of segmentBytes (1 MiB
// at the least); the path of its first segment, "" when ewfacquire failed.
std::string MakeE01(const std::string& raw, const std::string& name, const std::string& segmentBytes = "1.4GiB")
{
    const std::string folder = FreshFolder(name);
    const std::string target = folder + "/" + name;
    // ewfacquire runs unattended and quiet with fast compression and segments of segmentBytes; it
    // names the segments from target, so the first is target.E01 and, when the raw image needs
    // more than one, target.E02 and onward.
    if (!Shell("ewfacquire -u -q -c fast -S " + segmentBytes + " -t " + ShellQuoted(target) + " " + ShellQuoted(raw)))
        return {};
    return target + ".E01";
}

class CliE01 : public testing::Test {
protected:
    void SetUp() override
    {
        // command -v fails when no ewfacquire is on the path, so every test of this fixture is
        // skipped rather than failed on a machine without it.
        if (!Shell("command -v ewfacquire"))
            GTEST_SKIP() << "ewfacquire (Debian's ewf-tools) is not installed: no E01 image can be made";
    }
};

// Reads width bytes at at as a little-endian number, highest byte first into the low end of the
// shift: bytes 00 02 at offset 11 give 0x0200 = 512. bytes.at throws when the range runs past the
// end.
std::uint64_t GetLE(const Bytes& bytes, std::size_t at, std::size_t width)
{
    std::uint64_t value = 0;
    for (std::size_t i = width; i-- > 0;)
        value = (value << 8) | bytes.at(at + i);
    return value;
}

// What probe says of an E01 before what it says of the raw image.
std::string ImageLines(int segments, std::uint64_t mediaSize)
{
    // Printed by probe ahead of everything the raw image itself would give, so an E01's output is
    // these lines followed by the raw image's output.
    return "ImageFormat=E01\nImageSegments=" + std::to_string(segments) + "\nMediaSize=" + std::to_string(mediaSize) + "\n";
}

TEST_F(CliE01, FindsAndRestoresWhatTheRawVolumeGives)
{
    const std::string raw = VolumeImage("fat32_c4k");
    const std::string e01 = MakeE01(raw, "fat32", "1MiB");
    ASSERT_FALSE(e01.empty());
    // Segments of 1 MiB split the FAT32 image, so reading across segment boundaries is exercised.
    ASSERT_TRUE(fs::exists(fs::path(e01).replace_extension(".E02"))) << "a set of one segment proves less";
    // Taken before any run, so the final check can prove the reads created or changed no file in
    // the set's folder.
    const std::vector<std::string> setBefore = Listing(fs::path(e01).parent_path());

    CliResult rawProbe = RunCli({"probe", raw});
    CliResult e01Probe = RunCli({"probe", e01});
    EXPECT_EQ(e01Probe.ExitCode, 0) << e01Probe.Err;
    EXPECT_EQ(e01Probe.Out, ImageLines(2, fs::file_size(raw)) + rawProbe.Out);

    // Once with the default find and once with --thorough; the empty string stands for no flag at
    // all.
    for (const char* mode : {"", "--thorough"}) {
        std::vector<std::string> args{"find"};
        if (*mode != '\0')
            args.push_back(mode);
        args.push_back(raw);
        const CliResult rawFind = RunCli(args);
        // The image path is the last argument, so the same argument list serves the E01.
        args.back() = e01;
        const CliResult e01Find = RunCli(args);
        ASSERT_EQ(rawFind.ExitCode, 0) << rawFind.Err;
        EXPECT_EQ(e01Find.ExitCode, 0) << e01Find.Err;
        EXPECT_EQ(e01Find.Out, rawFind.Out) << mode;
        EXPECT_GE(TabColumns(rawFind.Out).size(), 7u) << mode;

        // Folder names carry the mode, so the second pass never restores into the first pass's
        // folders.
        const std::string rawFolder = FreshFolder(std::string("raw") + mode);
        const std::string e01Folder = FreshFolder(std::string("e01") + mode);
        std::vector<std::string> restore{"restore", raw, "--to", rawFolder};
        if (*mode != '\0')
            restore.push_back(mode);
        ASSERT_EQ(RunCli(restore).ExitCode, 0);
        // Index 1 is the image and 3 the target folder of the restore arguments built above.
        restore[1] = e01;
        restore[3] = e01Folder;
        const CliResult restored = RunCli(restore);
        EXPECT_EQ(restored.ExitCode, 0) << restored.Err;
        const std::vector<std::string> files = Listing(rawFolder);
        // An empty restore would make the comparisons below pass without comparing anything.
        ASSERT_FALSE(files.empty()) << mode;
        EXPECT_EQ(Listing(e01Folder), files) << mode;
        for (const std::string& file : files)
            EXPECT_EQ(ReadFileBytes(e01Folder + "/" + file), ReadFileBytes(rawFolder + "/" + file)) << mode << " " << file;
    }
    // Read-only: libewf left the set as ewfacquire wrote it.
    EXPECT_EQ(Listing(fs::path(e01).parent_path()), setBefore);
}

// A whole disk with an MBR (FAT32 primary, NTFS logical behind an extended boot record) as one E01.
TEST_F(CliE01, ListsAndReadsThePartitionsInside)
{
    const std::string raw = MediaVolumePath("mbr.img");
    const std::string e01 = MakeE01(raw, "mbr");
    ASSERT_FALSE(e01.empty());

    CliResult rawResult = RunCli({"probe", raw});
    CliResult e01Result = RunCli({"probe", e01});
    EXPECT_EQ(e01Result.ExitCode, 0) << e01Result.Err;
    // The default segment size exceeds this disk image, so the set is expected to hold one
    // segment.
    EXPECT_EQ(e01Result.Out, ImageLines(1, fs::file_size(raw)) + rawResult.Out);
    EXPECT_NE(rawResult.Out.find("FileSystem=NTFS"), std::string::npos) << rawResult.Out;

    // Partition 1 is the FAT32 primary; 5 is the logical NTFS behind the extended boot record.
    for (const char* partition : {"1", "5"}) {
        for (const char* command : {"probe", "find"}) {
            rawResult = RunCli({command, raw, "--partition", partition});
            e01Result = RunCli({command, e01, "--partition", partition});
            EXPECT_EQ(e01Result.ExitCode, rawResult.ExitCode) << command << " " << partition;
            // Only probe prefixes the image lines; find output must match the raw image byte for
            // byte.
            const std::string expected = command == std::string("probe") ? ImageLines(1, fs::file_size(raw)) + rawResult.Out : rawResult.Out;
            EXPECT_EQ(e01Result.Out, expected) << command << " " << partition;
        }
    }
    // Several to choose from: the same list, naming the E01.
    rawResult = RunCli({"find", raw});
    e01Result = RunCli({"find", e01});
    EXPECT_EQ(e01Result.ExitCode, 1);
    std::string expected = rawResult.Err;
    expected.replace(0, raw.size(), e01);
    EXPECT_EQ(e01Result.Err, expected);
}

// Windows puts an NTFS volume's master file table gigabytes in; libblkid names the volume only when
// it finds the table's first records there. Here the table of a real volume is moved 16 MiB in,
// the volume put in partition 1 of an MBR.
TEST_F(CliE01, NamesAnNtfsPartitionWhoseFileTableLiesFarIn)
{
    if (ReadManifest("ntfs_c4k").empty())
        GTEST_SKIP() << "the NTFS photo volume could not be built here (no FUSE)";
    const std::string ntfs = VolumeImage("ntfs_c4k");
    Bytes boot = ReadFileRange(ntfs, 0, 512);
    // NTFS boot sector: bytes per sector at offset 11 (two bytes) times sectors per cluster at
    // offset 13, e.g. 512 x 8 = 4096 bytes a cluster.
    const std::uint64_t clusterBytes = GetLE(boot, 11, 2) * boot[13];
    // Offset 48 holds the file table's starting cluster; its first 4 KiB are kept to be written
    // back at the new place.
    const Bytes records = ReadFileRange(ntfs, GetLE(boot, 48, 8) * clusterBytes, 4 * 1024);
    constexpr std::uint64_t start = 1 << 20;
    constexpr std::uint64_t far = 16 << 20;
    // Points the boot sector at 16 MiB into the volume; with 4096-byte clusters that is cluster
    // 4096.
    PutLE(boot, 48, far / clusterBytes, 8);

    Bytes mbr(512, 0);
    // The first partition entry starts at 446: type 0x07 at +4, start sector (2048 here) at +8 and
    // sector count at +12; 0xAA55 at 510 marks the sector as an MBR.
    PutLE(mbr, 446 + 4, 0x07, 1);
    PutLE(mbr, 446 + 8, start / 512, 4);
    PutLE(mbr, 446 + 12, fs::file_size(ntfs) / 512, 4);
    PutLE(mbr, 510, 0xAA55, 2);
    const std::string raw = ScratchPath("far-table.img");
    WriteFileBytes(raw, mbr);
    // The file grows with zeros, so the partition holds only the altered boot sector and the moved
    // table records, which is all libblkid is given to name it by.
    fs::resize_file(raw, start + fs::file_size(ntfs));
    {
        // Opened for reading and writing so the file is not truncated; the block's end closes it
        // before ewfacquire reads it.
        std::fstream out(raw, std::ios::in | std::ios::out | std::ios::binary);
        out.seekp(static_cast<std::streamoff>(start));
        out.write(reinterpret_cast<const char*>(boot.data()), static_cast<std::streamsize>(boot.size()));
        out.seekp(static_cast<std::streamoff>(start + far));
        out.write(reinterpret_cast<const char*>(records.data()), static_cast<std::streamsize>(records.size()));
    }
    const std::string listed = "Partition=1 Start=1048576 Size=" + std::to_string(fs::file_size(ntfs)) + " Type=0x07 FileSystem=NTFS\n";
    // The raw image must already be named NTFS here, so a failure below belongs to the E01 reading
    // and not to how the disk was built.
    ASSERT_EQ(RunCli({"probe", raw}).Out.substr(0, listed.size()), listed) << "libblkid no longer needs the file table";
    const std::string e01 = MakeE01(raw, "far");
    ASSERT_FALSE(e01.empty());
    const CliResult result = RunCli({"probe", e01});
    EXPECT_EQ(result.Out.substr(0, ImageLines(1, fs::file_size(raw)).size() + listed.size()),
              ImageLines(1, fs::file_size(raw)) + listed) << result.Out;
}

TEST_F(CliE01, AnIncompleteSetIsRefusedWithAMessage)
{
    const std::string whole = MakeE01(VolumeImage("fat32_c4k"), "whole", "1MiB");
    ASSERT_FALSE(whole.empty());
    const fs::path first(whole);
    const fs::path second = fs::path(whole).replace_extension(".E02");
    // Copies from to to, keeping at most keep bytes; UINTMAX_MAX keeps the whole file.
    const auto cut = [](const fs::path& from, const fs::path& to, std::uintmax_t keep) {
        Bytes bytes = ReadFileBytes(from);
        bytes.resize(std::min<std::size_t>(bytes.size(), keep));
        WriteFileBytes(to, bytes);
    };
    const struct {
        const char* What;
        bool KeepSecond;
        std::uintmax_t FirstBytes;
        std::uintmax_t SecondBytes;
        std::string Reason;
    } cases[] = {
        {"second segment missing", false, UINTMAX_MAX, 0, "its segment files are incomplete or damaged (1 segment file found)"},
        {"second segment cut short", true, UINTMAX_MAX, fs::file_size(second) / 2,
         "its segment files are incomplete or damaged (2 segment files found)"},
        {"first segment cut short", true, fs::file_size(first) / 2, UINTMAX_MAX,
         "its segment files are incomplete or damaged (2 segment files found)"},
    };
    for (const auto& c : cases) {
        const std::string folder = FreshFolder("incomplete");
        // Fresh folder per case; the name set.E01 places the copied second segment beside it as
        // set.E02, where the set is looked up.
        const std::string e01 = folder + "/set.E01";
        cut(first, e01, c.FirstBytes);
        if (c.KeepSecond)
            cut(second, folder + "/set.E02", c.SecondBytes);
        // Both commands must refuse the same way: exit code 1, nothing on standard output, and the
        // one message naming the segment count found.
        for (const char* command : {"probe", "find"}) {
            const CliResult result = RunCli({command, e01});
            EXPECT_EQ(result.ExitCode, 1) << c.What << " " << command;
            EXPECT_EQ(result.Out, "") << c.What << " " << command;
            EXPECT_EQ(result.Err, e01 + " is an E01 image that cannot be read: " + c.Reason + "\n") << c.What << " " << command;
        }
    }
}

} // namespace
