// quillory-cli on exFAT volumes made by mkfs.exfat and written through exfat-fuse: probe names the
// kind and its layout, thorough mode gives back every intact deleted picture byte for byte under
// its full name and never a live or overwritten one, and damaged volumes get a clear message or
// lose only what is damaged.
#include "support/Commands.h"
#include "support/Files.h"
#include "support/MediaVolumes.h"
#include "support/PhotoVolumes.h"
#include "support/Scratch.h"
#include "volume/ExfatLayout.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace fs = std::filesystem;

namespace {

// Thorough finds by the name the volume kept (column 7); nameless ones are left out.
std::map<std::string, std::vector<std::string>> NamedFinds(const std::string& out)
{
    std::map<std::string, std::vector<std::string>> named;
    for (const auto& line : TabColumns(out))
        if (line.size() == 7 && !line[6].empty())
            named[line[6]] = line;
    return named;
}

ExfatLayout LayoutOf(const Bytes& volume)
{
    return ParseExfatBootSector(volume).Layout.value_or(ExfatLayout{});
}

// The byte offset of the first entry of type in the root directory's first cluster.
std::size_t RootEntry(const Bytes& volume, std::uint8_t type)
{
    const ExfatLayout layout = LayoutOf(volume);
    const std::uint64_t root = ExfatClusterOffset(layout, layout.RootCluster).value_or(0);
    for (std::uint64_t at = root; at + 32 <= root + layout.BytesPerCluster() && at + 32 <= volume.size(); at += 32)
        if (volume[at] == type)
            return static_cast<std::size_t>(at);
    ADD_FAILURE() << "no root entry of type " << int{type};
    return 0;
}

class CliExfat : public ExfatVolumeTest {};

TEST_P(CliExfat, ProbeNamesExfatAndItsLayout)
{
    const CliResult probe = RunCli({"probe", image_});
    ASSERT_EQ(probe.ExitCode, 0) << probe.Err;
    const ExfatLayout layout = LayoutOf(ReadFileRange(image_, 0, 512));
    for (const std::string& line : {std::string("FileSystemKind=128"), "BytesPerSector=" + std::to_string(layout.BytesPerSector()),
                                    "SectorsPerCluster=" + std::to_string(1u << layout.SectorsPerClusterShift),
                                    "ClusterHeapOffset=" + std::to_string(layout.ClusterHeapOffset),
                                    "ClusterCount=" + std::to_string(layout.ClusterCount),
                                    "AllocationBitmapBytes=" + std::to_string((layout.ClusterCount + 7) / 8)})
        EXPECT_NE(probe.Out.find(line + "\n"), std::string::npos) << line << "\n" << probe.Out;
}

TEST_P(CliExfat, ThoroughRestoresEveryIntactDeletedPictureUnderItsFullName)
{
    const std::uint64_t fingerprint = ImageFingerprint(image_);
    const CliResult found = RunCli({"find", image_, "--thorough", "--jobs", "1"});
    ASSERT_EQ(found.ExitCode, 0) << found.Err;
    EXPECT_EQ(RunCli({"find", image_, "--thorough", "--jobs", "3"}).Out, found.Out);
    const auto named = NamedFinds(found.Out);
    const std::string folder = FreshFolder(GetParam());
    const CliResult restored = RunCli({"restore", image_, "--to", folder, "--thorough"});
    ASSERT_EQ(restored.ExitCode, 0) << restored.Err;

    for (const MediaPicture& picture : pictures_) {
        SCOPED_TRACE(picture.Name);
        const Bytes original = ReadFileBytes(picture.Original);
        if (picture.State == "intact") {
            ASSERT_TRUE(named.contains(picture.Name)) << found.Out;
            EXPECT_EQ(named.at(picture.Name)[2], std::to_string(picture.FirstCluster));
            EXPECT_EQ(named.at(picture.Name)[4], std::to_string(picture.Size));
            EXPECT_EQ(named.at(picture.Name)[5], "complete");
            EXPECT_EQ(ReadFileBytes(folder + "/" + picture.Name), original);
            continue;
        }
        // Live pictures are never offered; the overwritten one's clusters hold another file now,
        // and exfat-fuse cleared the fragmented one's chain, so neither comes back by name.
        EXPECT_FALSE(named.contains(picture.Name)) << found.Out;
        if (picture.State != "kept")
            continue;
        for (const auto& line : TabColumns(found.Out))
            EXPECT_NE(line.at(2), std::to_string(picture.FirstCluster)) << found.Out;
        for (const auto& entry : fs::directory_iterator(folder))
            EXPECT_NE(ReadFileBytes(entry.path()), original) << entry.path();
    }
    EXPECT_EQ(ImageFingerprint(image_), fingerprint);
}

INSTANTIATE_TEST_SUITE_P(Clusters, CliExfat, testing::Values("exfat_c4k", "exfat_c128k"));

// Windows leaves a deleted file's FAT chain in place: with it, the fragmented picture is followed
// through the FAT and comes back whole under its name.
TEST(CliExfatChain, FollowsAKeptChainThroughTheFat)
{
    const auto pictures = ReadMediaManifest("exfat_c4k");
    if (pictures.empty())
        GTEST_SKIP() << ExfatVolumeMissing("exfat_c4k");
    Bytes volume = ReadFileBytes(MediaVolumePath("exfat_c4k.img"));
    const Bytes fat = ReadFileBytes(MediaVolumePath("exfat_c4k.fat"));
    const std::uint64_t at = ExfatActiveFatOffset(LayoutOf(volume));
    ASSERT_LE(at + fat.size(), volume.size());
    std::copy(fat.begin(), fat.end(), volume.begin() + static_cast<std::ptrdiff_t>(at));
    const std::string image = ScratchPath("chain_kept.img");
    WriteFileBytes(image, volume);

    const std::string folder = FreshFolder("restored");
    const CliResult found = RunCli({"find", image, "--thorough", "--jobs", "1"});
    ASSERT_EQ(found.ExitCode, 0) << found.Err;
    const auto named = NamedFinds(found.Out);
    ASSERT_EQ(RunCli({"restore", image, "--to", folder, "--thorough"}).ExitCode, 0);
    int fragmented = 0;
    for (const MediaPicture& picture : pictures) {
        if (picture.State != "fragmented" && picture.State != "intact")
            continue;
        SCOPED_TRACE(picture.Name);
        ASSERT_TRUE(named.contains(picture.Name)) << found.Out;
        EXPECT_EQ(named.at(picture.Name)[5], "complete");
        EXPECT_EQ(ReadFileBytes(folder + "/" + picture.Name), ReadFileBytes(picture.Original));
        fragmented += picture.State == "fragmented" ? 1 : 0;
    }
    EXPECT_EQ(fragmented, 1);
}

// A boot sector exFAT names itself in but whose fields make no sense is refused with the exFAT
// message, never scanned as FAT16.
TEST(CliExfatDamage, BootSectorOutOfRangeGetsTheExfatMessage)
{
    const std::string volume = MediaVolumePath("exfat_c4k.img");
    if (ReadMediaManifest("exfat_c4k").empty())
        GTEST_SKIP() << ExfatVolumeMissing("exfat_c4k");
    const Bytes head = ReadFileRange(volume, 0, 1 << 20);
    struct Case {
        const char* Name;
        std::size_t Offset;
        std::uint8_t Value;
    };
    for (const Case& damage : {Case{"sector shift 8", 108, 8}, Case{"sector shift 13", 108, 13},
                               Case{"cluster shift 17", 109, 17}, Case{"three FATs", 110, 3},
                               Case{"no clusters", 92, 0}, Case{"root cluster 1", 96, 1}}) {
        SCOPED_TRACE(damage.Name);
        Bytes bytes = head;
        bytes[damage.Offset] = damage.Value;
        if (damage.Offset == 92 || damage.Offset == 96)
            std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(damage.Offset) + 1, 3, std::uint8_t{0});
        const std::string image = ScratchPath("boot.img");
        WriteFileBytes(image, bytes);
        for (const char* command : {"probe", "find"}) {
            const CliResult result = RunCli({command, image});
            EXPECT_EQ(result.ExitCode, 1) << command;
            EXPECT_NE(result.Err.find("Error reading boot sector (exFAT)!"), std::string::npos) << command << ": " << result.Err;
            EXPECT_TRUE(result.Out.empty()) << result.Out;
        }
        fs::remove(image);
    }
}

// A bitmap entry shorter than the clusters: what it does not cover counts as in use, so nothing
// there is offered, and a file reaching into it is not listed by name.
TEST(CliExfatDamage, ShortBitmapLeavesTheRestInUse)
{
    const auto pictures = ReadMediaManifest("exfat_c4k");
    if (pictures.empty())
        GTEST_SKIP() << ExfatVolumeMissing("exfat_c4k");
    Bytes volume = ReadFileBytes(MediaVolumePath("exfat_c4k.img"));
    const std::size_t bitmap = RootEntry(volume, 0x81);
    constexpr std::uint64_t coveredEnd = 2 + 16 * 8;   // 16 bytes of bitmap
    volume[bitmap + 24] = 16;                           // DataLength
    std::fill_n(volume.begin() + static_cast<std::ptrdiff_t>(bitmap) + 25, 7, std::uint8_t{0});
    const std::string image = ScratchPath("short_bitmap.img");
    WriteFileBytes(image, volume);

    EXPECT_NE(RunCli({"probe", image}).Out.find("AllocationBitmapBytes=16\n"), std::string::npos);
    const CliResult found = RunCli({"find", image, "--jobs", "1"});
    ASSERT_EQ(found.ExitCode, 0) << found.Err;
    ASSERT_FALSE(TabColumns(found.Out).empty());
    for (const auto& line : TabColumns(found.Out))
        EXPECT_LT(std::stoull(line.at(2)), coveredEnd) << found.Out;
    const auto named = NamedFinds(RunCli({"find", image, "--thorough", "--jobs", "1"}).Out);
    for (const MediaPicture& picture : pictures) {
        const std::uint64_t clusters = (picture.Size + 4095) / 4096;
        EXPECT_EQ(named.contains(picture.Name), picture.State == "intact" && picture.FirstCluster + clusters <= coveredEnd)
            << picture.Name;
    }
}

// An entry set whose checksum does not match is skipped: that picture loses its name, the
// others keep theirs.
TEST(CliExfatDamage, EntrySetWithBadChecksumIsSkipped)
{
    const auto pictures = ReadMediaManifest("exfat_c4k");
    if (pictures.empty())
        GTEST_SKIP() << ExfatVolumeMissing("exfat_c4k");
    Bytes volume = ReadFileBytes(MediaVolumePath("exfat_c4k.img"));
    // The deleted File entry (0x05) whose name entries (0x41) spell "animation.gif".
    const std::size_t root = RootEntry(volume, 0x81) / 4096 * 4096;
    const std::string name = "animation";
    std::size_t file = 0;
    bool damaged = false;
    for (std::size_t at = root; at + 32 <= root + 4096 && !damaged; at += 32) {
        if (volume[at] == 0x05)
            file = at;
        if (volume[at] != 0x41)
            continue;
        std::string units;
        for (std::size_t i = 2; i + 1 < 32; i += 2)
            units.push_back(static_cast<char>(volume[at + i]));
        if (units.starts_with(name)) {
            volume[file + 2] ^= 0x5A;   // SetChecksum
            damaged = true;
        }
    }
    ASSERT_TRUE(damaged);
    const std::string image = ScratchPath("bad_checksum.img");
    WriteFileBytes(image, volume);

    const CliResult found = RunCli({"find", image, "--thorough", "--jobs", "1"});
    ASSERT_EQ(found.ExitCode, 0) << found.Err;
    const auto named = NamedFinds(found.Out);
    for (const MediaPicture& picture : pictures) {
        if (picture.State == "intact") {
            EXPECT_EQ(named.contains(picture.Name), picture.Name != "animation.gif") << picture.Name;
        }
    }
}

} // namespace
