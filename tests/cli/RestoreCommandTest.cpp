// quillory-cli restore, driven as a user would: files written, messages, exit codes, and the
// refusal of a folder on the scanned volume.
#include "support/Commands.h"
#include "support/Files.h"
#include "support/PhotoVolumes.h"
#include "support/Scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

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

// Root restores into a folder the user nobody may write, as /tmp, where nobody has planted a link
// named like a find to a file of root's, and a hard link of a file of nobody's own: root's file
// stays untouched, nobody's file too, and each name holds the restored picture. Run the other way
// round, nobody cannot replace what root left at a name, and the count says so.
TEST(CliRestore, PlantedLinksInAFolderAnotherUserWrites)
{
    if (!CanActAsAnotherUser())
        GTEST_SKIP() << "needs root and setpriv";
    const std::string shared = ReachableFolder("shared_restore");
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const std::string rootFile = ReachableFolder("root_only") + "/passwd";
    WriteFileText(rootFile, "root's own\n");
    const std::string image = VolumeImage("fat16_c2k");

    const std::string plant = "cd " + ShellQuoted(shared) + " && ln -s " + ShellQuoted(rootFile)
        + " 'Image 1.gif' && echo nobody > mine && ln mine 'Image 2.gif'";
    ASSERT_EQ(RunCommand(AsAnotherUser(plant)).ExitCode, 0);
    const CliResult asRoot = RunCli({"restore", image, "--kind", "gif", "--to", shared});
    EXPECT_EQ(asRoot.ExitCode, 0) << asRoot.Err;
    EXPECT_EQ(asRoot.Out, "2 file(s) restored!\n");
    EXPECT_EQ(ReadFileText(rootFile), "root's own\n");
    EXPECT_EQ(ReadFileText(shared + "/mine"), "nobody\n");
    for (const char* name : {"Image 1.gif", "Image 2.gif"}) {
        const fs::path path = fs::path(shared) / name;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path))) << name;
        EXPECT_EQ(fs::hard_link_count(path), 1u) << name;
    }
    EXPECT_TRUE(SamePixels(shared + "/Image 2.gif", PhotoVolumeFolder() + "/pictures/STILL.GIF"));
    EXPECT_EQ(Listing(shared), (std::vector<std::string>{"Image 1.gif", "Image 2.gif", "mine"}));

    // nobody restoring where root's link and root's restored file hold the names: the sticky
    // folder keeps both, nothing is written through the link, and the run says so.
    const std::string reachable = ReachableFolder("nobody_restores");
    const std::string cli = reachable + "/quillory-cli";
    const std::string copy = reachable + "/card.img";
    fs::copy_file(CliPath(), cli);
    fs::copy_file(image, copy);
    ASSERT_EQ(::chmod(copy.c_str(), 0644), 0);
    fs::remove(fs::path(shared) / "Image 1.gif");
    fs::create_symlink(rootFile, fs::path(shared) / "Image 1.gif");
    const CommandResult asNobody = RunCommand(
        AsAnotherUser(ShellQuoted(cli) + " restore " + ShellQuoted(copy) + " --kind gif --to " + ShellQuoted(shared) + " 2>&1"));
    EXPECT_EQ(asNobody.ExitCode, 1) << asNobody.Output;
    EXPECT_NE(asNobody.Output.find("0 file(s) restored!\n"), std::string::npos) << asNobody.Output;
    EXPECT_NE(asNobody.Output.find("2 file(s) could not be written!\n"), std::string::npos) << asNobody.Output;
    EXPECT_TRUE(fs::is_symlink(fs::path(shared) / "Image 1.gif"));
    EXPECT_EQ(ReadFileText(rootFile), "root's own\n");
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
        // A second loop device over the same file is the same volume, by its file's numbers,
        // even once the file is deleted and its loop devices name it "... (deleted)".
        const std::string second = ShellOutput("losetup --find --show -r '" + ext + "'");
        if (!second.empty()) {
            refusals.push_back({"second loop device", RunCli({"restore", second, "--to", mount})});
            fs::remove(ext);
            refusals.push_back({"second loop device, file deleted", RunCli({"restore", second, "--to", mount})});
        }
        Shell("umount '" + mount + "'");
        if (!second.empty())
            Shell("losetup -d '" + second + "'");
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
        if (Shell("ntfs-3g -o ro '" + ntfs + "' '" + mount + "'")) {
            mounted = true;
            refusals.push_back({"fuse on image", RunCli({"restore", ntfs, "--to", mount + "/restored"})});
            if (!device.empty())
                refusals.push_back({"fuse on image, loop device", RunCli({"restore", device, "--to", mount})});
            // The same pictures in another image are another volume.
            const CliResult elsewhere = RunCli({"restore", VolumeImage("ntfs_c4k"), "--to", mount + "/restored"});
            Shell("umount '" + mount + "'");
            EXPECT_EQ(elsewhere.Err.find("lies on the volume being scanned"), std::string::npos) << elsewhere.Err;
            EXPECT_NE(elsewhere.Err.find("Folder to save restored files does not exist!"), std::string::npos) << elsewhere.Err;
        }
        if (!device.empty())
            Shell("losetup -d '" + device + "'");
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
