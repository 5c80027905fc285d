// quillory-cli restore, driven as a user would: files written, messages, exit codes, and the
// refusal of a folder on the scanned volume.
#include "support/Commands.h"
#include "support/PhotoVolumes.h"
#include "support/Scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Listing(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(CliRestore, WritesEveryFindOrOneKindIntoTheFolder)
{
    const std::string image = VolumeImage("fat16_c2k");
    const std::uint64_t before = ImageFingerprint(image);
    const std::string parent = FreshFolder("cli_restore");

    CliResult result = RunCli({"restore", image, "--to", parent + "/all"});
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(result.Out, "7 file(s) restored!\n");
    EXPECT_EQ(Listing(parent + "/all"), (std::vector<std::string>{"Image 1.gif", "Image 1.jpg", "Image 1.png", "Image 2.gif",
                                                                  "Image 2.jpg", "Image 2.png", "Image 3.jpg"}));
    EXPECT_TRUE(SamePixels(parent + "/all/Image 2.png", PhotoVolumeFolder() + "/pictures/PIC2.PNG"));

    result = RunCli({"restore", "--kind", "gif", image, "--to", parent + "/gif"});
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(result.Out, "2 file(s) restored!\n");
    EXPECT_EQ(Listing(parent + "/gif"), (std::vector<std::string>{"Image 1.gif", "Image 2.gif"}));

    // A name held by a folder cannot be written; the others are, and the count says so.
    fs::create_directories(parent + "/blocked/Image 1.jpg");
    result = RunCli({"restore", image, "--to", parent + "/blocked", "--kind", "jpg"});
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.Out, "2 file(s) restored!\n");
    EXPECT_NE(result.Err.find("1 file(s) could not be written!"), std::string::npos) << result.Err;

    EXPECT_EQ(ImageFingerprint(image), before);
}

// Runs a shell command quietly; true when it succeeded.
bool Shell(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

std::string ShellOutput(const std::string& command)
{
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe))
            text += buffer;
        pclose(pipe);
    }
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

struct Refusal {
    std::string Name;
    CliResult Result;
};

// The refusal comes before the source is even classified, so any file system shows it; restoring
// there would write into the clusters being recovered.
TEST(CliRestore, RefusesAFolderOnTheScannedVolume)
{
    const std::string work = FreshFolder("cli_same_volume");
    const std::string mount = work + "/mnt";
    fs::create_directories(mount);
    std::vector<Refusal> refusals;
    bool mounted = false;

    // A kernel file system on a loop device: the folder's device is the loop device.
    const std::string ext = work + "/ext.img";
    if (Shell("truncate -s 4M '" + ext + "' && mke2fs -q -F '" + ext + "' && mount -o loop,ro '" + ext + "' '" + mount + "'")) {
        mounted = true;
        const std::string device = ShellOutput("losetup -j '" + ext + "' | cut -d: -f1");
        refusals.push_back({"loop image", RunCli({"restore", ext, "--to", mount + "/restored"})});
        refusals.push_back({"loop device", RunCli({"restore", device, "--to", mount})});
        Shell("umount '" + mount + "'");
    }

    // ntfs-3g through FUSE, on a loop device and on the image itself: the folder's device is FUSE's.
    if (!ReadManifest("ntfs_c4k").empty()) {
        const std::string ntfs = work + "/ntfs.img";   // a copy: the shared fixture is never mounted
        fs::copy_file(VolumeImage("ntfs_c4k"), ntfs);
        const std::string device = ShellOutput("losetup --find --show -r '" + ntfs + "'");
        if (!device.empty() && Shell("ntfs-3g -o ro '" + device + "' '" + mount + "'")) {
            mounted = true;
            refusals.push_back({"fuse on loop, image", RunCli({"restore", ntfs, "--to", mount + "/restored"})});
            refusals.push_back({"fuse on loop, device", RunCli({"restore", device, "--to", mount})});
            Shell("umount '" + mount + "'");
        }
        if (!device.empty())
            Shell("losetup -d '" + device + "'");
        if (Shell("ntfs-3g -o ro '" + ntfs + "' '" + mount + "'")) {
            mounted = true;
            refusals.push_back({"fuse on image", RunCli({"restore", ntfs, "--to", mount + "/restored"})});
            // The same pictures in another image are another volume.
            const CliResult elsewhere = RunCli({"restore", VolumeImage("ntfs_c4k"), "--to", mount + "/restored"});
            Shell("umount '" + mount + "'");
            EXPECT_EQ(elsewhere.Err.find("lies on the volume being scanned"), std::string::npos) << elsewhere.Err;
            EXPECT_NE(elsewhere.Err.find("Folder to save restored files does not exist!"), std::string::npos) << elsewhere.Err;
        }
    }
    if (!mounted)
        GTEST_SKIP() << "cannot mount here";

    for (const Refusal& refusal : refusals) {
        EXPECT_EQ(refusal.Result.ExitCode, 1) << refusal.Name;
        EXPECT_NE(refusal.Result.Err.find("The folder for restored files lies on the volume being scanned!"), std::string::npos)
            << refusal.Name << ": " << refusal.Result.Err;
    }
}

} // namespace
