// quillory-cli probe and drives, run as the user runs them.
#include "discovery/FindPreparation.h"
#include "support/Commands.h"
#include "support/Scratch.h"
#include "support/VolumeImages.h"
#include "volume/Unit0.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::string Cli = CliPath();

std::string Quoted(const std::string& text)
{
    return "'" + text + "'";
}

// What the probe must print, from the same preparation done here.
std::string ExpectedProbe(const std::string& path)
{
    const std::optional<OpenVolume> volume = PrepareImage(path);
    EXPECT_TRUE(volume.has_value());
    if (!volume)
        return {};
    const VolumeLayout& g = volume->Layout();
    std::string text = "FileSystemKind=" + std::to_string(static_cast<int>(g.FileSystemKind)) + "\nBytesPerSector=" + std::to_string(g.BytesPerSector)
        + "\nSectorsPerCluster=" + std::to_string(g.SectorsPerCluster) + "\nTotalSectors=" + std::to_string(g.TotalSectors)
        + "\nTotalClusters=" + std::to_string(g.TotalClusters) + "\n";
    if (g.FileSystemKind == FileSystemKind::Ntfs) {
        text += "ClusterBitmapLength=" + std::to_string(g.ClusterBitmapLength) + "\nDataRuns=";
        for (std::size_t i = 0; i < g.DataRuns.size(); ++i)
            text += (i ? "," : "") + std::to_string(g.DataRuns[i].StartCluster) + "+" + std::to_string(g.DataRuns[i].Length);
        text += "\n";
    } else {
        text += "FatRegionEnd=" + std::to_string(g.FatRegionEnd) + "\nRootDirSectors=" + std::to_string(g.RootDirSectors)
            + "\nFatBytes=" + std::to_string(g.FatBytes) + "\n";
    }
    return text;
}

} // namespace

TEST(ProbeCommand, PrintsTheLayoutOfRealVolumes)
{
    const auto volumes = RealVolumes();
    for (const char* name : {"fat16_s1", "fat32_s1", "ntfs_c512"}) {
        const std::string path = (volumes / (std::string(name) + ".img")).string();
        const CommandResult probe = RunCommand(Quoted(Cli) + " probe " + Quoted(path));
        EXPECT_EQ(probe.ExitCode, 0) << name;
        EXPECT_EQ(probe.Output, ExpectedProbe(path)) << name;
    }
    // Spot checks against numbers mkfs.fat and mkntfs were asked for.
    const std::string fat16 = RunCommand(Quoted(Cli) + " probe " + Quoted((volumes / "fat16_s1.img").string())).Output;
    EXPECT_NE(fat16.find("FileSystemKind=16\nBytesPerSector=512\nSectorsPerCluster=1\nTotalSectors=32768\n"), std::string::npos) << fat16;
    const std::string ntfs = RunCommand(Quoted(Cli) + " probe " + Quoted((volumes / "ntfs_c512.img").string())).Output;
    EXPECT_NE(ntfs.find("FileSystemKind=64\nBytesPerSector=512\nSectorsPerCluster=1\nTotalSectors=32768\n"), std::string::npos) << ntfs;
}

TEST(ProbeCommand, FailuresAndBadUsage)
{
    const struct {
        std::string Arguments;
        int ExitCode;
        std::string Stderr;
    } cases[] = {
        {"probe " + Quoted((ScratchDir() / "missing.img").string()), 1, "Drive not found! (" + (ScratchDir() / "missing.img").string() + ")\n"},
        {"probe " + Quoted(WriteImage("blank.img", Bytes(8192, 0))), 1, "The software supports only FAT and NTFS file systems!\n"},
        {"probe " + Quoted(WriteImage("boot-only.img", MakeFatBoot({512, 4, 1, 2, 512, 8, 0, "FAT16   "}))), 1,
         "Error reading boot sector (FAT)!\n"},
        {"probe", 2, "SOURCE missing\nusage: quillory-cli probe SOURCE [--partition N]\n"},
        {"probe a b", 2, "unexpected argument 'b'\nusage: quillory-cli probe SOURCE [--partition N]\n"},
        {"drives extra", 2, "unexpected argument 'extra'\nusage: quillory-cli drives\n"},
    };
    for (const auto& c : cases) {
        // stderr only: stdout goes nowhere.
        const CommandResult result = RunCommand(Quoted(Cli) + " " + c.Arguments + " 2>&1 >/dev/null");
        EXPECT_EQ(result.ExitCode, c.ExitCode) << c.Arguments;
        EXPECT_EQ(result.Output, c.Stderr) << c.Arguments;
    }
}

// Without the right to read a device, the volume looks like no file system at all; the companion
// says what really stopped it and the commands that would read it. As root every file is
// readable, so the command runs as nobody, from a folder of its own under /tmp: the build tree may
// lie where nobody cannot reach. Joining a group is offered only where the group may read. An
// image file is no device: neither root nor a group is the answer there, only its permission.
TEST(ProbeCommand, SourceTheUserMayNotRead)
{
    char pattern[] = "/tmp/quillory-unreadable-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::filesystem::path dir = pattern;
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    const std::filesystem::path cli = dir / "quillory-cli";
    std::filesystem::copy_file(Cli, cli);
    const std::filesystem::path image = dir / "private card.img";
    {
        const Bytes boot = MakeFatBoot({});
        std::ofstream(image, std::ios::binary).write(reinterpret_cast<const char*>(boot.data()), static_cast<std::streamsize>(boot.size()));
    }
    const bool root = ::geteuid() == 0;
    const std::string asUser = root ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";

    ASSERT_EQ(::chmod(image.c_str(), 0), 0);
    const CommandResult imageFile = RunCommand(asUser + Quoted(cli.string()) + " probe " + Quoted(image.string()) + " 2>&1 >/dev/null");
    EXPECT_EQ(imageFile.ExitCode, 1);
    EXPECT_EQ(imageFile.Output, "The disk-image file cannot be read: you have no permission to read it!\n");

    // A device node of a loop device over the image, made in the folder: owner only, then a group
    // that may read it and that nobody is not in, as the disk group of a real device.
    std::string device = root ? RunCommand("losetup --find --show -r " + Quoted(image.string()) + " 2>/dev/null").Output : "";
    while (!device.empty() && device.back() == '\n')
        device.pop_back();
    struct stat loop {};
    if (device.empty() || ::stat(device.c_str(), &loop) != 0) {
        std::filesystem::remove_all(dir);
        GTEST_SKIP() << "the device cases need root and a loop device";
    }
    const std::filesystem::path node = dir / "card";
    ASSERT_EQ(::mknod(node.c_str(), S_IFBLK | 0600, loop.st_rdev), 0);
    const std::string message = "The drive cannot be read: reading a device needs root or membership of its group (usually disk)!\n";
    const std::string runAsRoot = "Run it as root: sudo " + cli.string() + " probe " + node.string() + "\n";
    const CommandResult ownerOnly = RunCommand(asUser + Quoted(cli.string()) + " probe " + Quoted(node.string()) + " 2>&1 >/dev/null");
    EXPECT_EQ(ownerOnly.ExitCode, 1);
    EXPECT_EQ(ownerOnly.Output, message + runAsRoot);

    ASSERT_EQ(RunCommand("chgrp disk " + Quoted(node.string())).ExitCode, 0);
    ASSERT_EQ(::chmod(node.c_str(), 0640), 0);
    const CommandResult groupMayRead = RunCommand(asUser + Quoted(cli.string()) + " probe " + Quoted(node.string()) + " 2>&1 >/dev/null");
    EXPECT_EQ(groupMayRead.ExitCode, 1);
    EXPECT_EQ(groupMayRead.Output,
              message + runAsRoot + "Or join the drive's group, log in again and run it as yourself: sudo usermod -aG disk nobody\n");
    RunCommand("losetup -d " + device);
    std::filesystem::remove_all(dir);
}

TEST(ProbeCommand, DrivesListsOnlyEntries)
{
    const CommandResult drives = RunCommand(Quoted(Cli) + " drives");
    EXPECT_EQ(drives.ExitCode, 0);
    std::size_t start = 0;
    while (start < drives.Output.size()) {
        const std::size_t end = drives.Output.find('\n', start);
        const std::string line = drives.Output.substr(start, end - start);
        EXPECT_TRUE(line.ends_with(" (FAT16)") || line.ends_with(" (FAT32)") || line.ends_with(" (NTFS)")) << line;
        start = end + 1;
    }
}
