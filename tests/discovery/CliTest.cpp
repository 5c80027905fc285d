// quillory-cli find and restore, driven as a user would: output lines, files written, messages,
// exit codes, the refusal of a folder on the scanned volume, and Ctrl-C.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <csignal>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Declared so the interrupt test can hand the test's own environment to posix_spawn, which takes
// the child's environment explicitly.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// Expected stdout of find on fat32_c4k, one tab-separated line per find: kind, file name, a number
// and the size as width x height. Names are numbered within each kind in the order found. The
// third field rises by 3 from line to line, and the first line's 4 is tied to the manifest by the
// assertion in the test below.
const char* const Fat32Finds =
    "Jpg\tImage 1.jpg\t4\t320x240\n"
    "Gif\tImage 1.gif\t7\t60x40\n"
    "Png\tImage 1.png\t10\t120x90\n"
    "Jpg\tImage 2.jpg\t13\t200x150\n"
    "Gif\tImage 2.gif\t16\t50x50\n"
    "Png\tImage 2.png\t19\t33x17\n"
    "Jpg\tImage 3.jpg\t22\t40x30\n";

// Sorting makes the comparison independent of the order directory_iterator yields entries.
// directory_iterator throws filesystem_error when the folder does not exist, so a missing output
// folder fails the test rather than giving an empty list.
std::vector<std::string> Listing(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(CliFind, PrintsOneLinePerFindInTheOrderFound)
{
    const std::string image = VolumeImage("fat32_c4k");
    // If the fixture's manifest no longer puts that picture at cluster 4, the expected text is
    // stale, so the test stops here instead of reporting a confusing output difference.
    ASSERT_EQ(ReadManifest("fat32_c4k")[1].FirstCluster, 4);
    const CliResult result = RunCli({"find", image});
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(result.Out, Fat32Finds);
    // Not a terminal: no bar, only the closing summary.
    EXPECT_EQ(result.Err.find('\r'), std::string::npos);
    // The summary's counts match the seven lines above: 3 Jpg, 2 Gif and 2 Png.
    EXPECT_NE(result.Err.find("3 JPG, 2 GIF, 2 PNG found"), std::string::npos) << result.Err;
}

TEST(CliFind, RefusesWhatItCannotScan)
{
    // One command line, with the exit code it must give and a piece of text that must appear in
    // stderr.
    struct Case {
        std::vector<std::string> Args;
        int Exit;
        const char* Message;
    };
    const std::string picture = PhotoVolumeFolder() + "/pictures/JFIF1.JPG";
    // Exit 2 marks a malformed command line: wrong argument count, --to without a value, or an
    // unknown --kind. Exit 1 marks a well-formed command whose source or folder cannot be used.
    // The picture file exists but is not a volume, so it is refused as an unsupported file system.
    const Case cases[] = {
        {{"find"}, 2, "usage: quillory-cli find SOURCE"},
        {{"find", "a.img", "b.img"}, 2, "usage: quillory-cli find SOURCE"},
        {{"find", QUILLORY_TEST_WORK_DIR "/no such volume.img"}, 1, "Drive not found!"},
        {{"find", picture}, 1, "The software supports only FAT and NTFS file systems!"},
        {{"restore", VolumeImage("fat16_c2k")}, 2, "usage: quillory-cli restore"},
        {{"restore", VolumeImage("fat16_c2k"), "--to"}, 2, "usage: quillory-cli restore"},
        {{"restore", VolumeImage("fat16_c2k"), "--to", "x", "--kind", "bmp"}, 2, "usage: quillory-cli restore"},
        {{"restore", picture, "--to", QUILLORY_TEST_WORK_DIR "/unused"}, 1, "The software supports only FAT and NTFS file systems!"},
        {{"restore", VolumeImage("fat16_c2k"), "--to", QUILLORY_TEST_WORK_DIR "/no such parent/out"}, 1,
         "Folder to save restored files does not exist!"},
    };
    for (const Case& c : cases) {
        const CliResult result = RunCli(c.Args);
        // The last argument labels the failing case, since several cases share their first
        // arguments.
        EXPECT_EQ(result.ExitCode, c.Exit) << c.Args.back();
        EXPECT_NE(result.Err.find(c.Message), std::string::npos) << c.Args.back() << ": " << result.Err;
        // No refusal may print anything on stdout, which carries only finds and restore counts.
        EXPECT_EQ(result.Out, "") << c.Args.back();
    }
    // The refused restore from the picture file must not have created its --to folder.
    EXPECT_FALSE(fs::exists(QUILLORY_TEST_WORK_DIR "/unused"));
}

TEST(CliRestore, WritesEveryFindOrOneKindIntoTheFolder)
{
    const std::string image = VolumeImage("fat16_c2k");
    // Taken before any restore and compared at the end: restoring only reads the image, whatever
    // happens to the output folder.
    const std::uint64_t before = ImageFingerprint(image);
    const std::string parent = FreshFolder("cli_restore");

    // The folder all does not exist yet, only its parent does; restore creates it, unlike the case
    // whose parent is missing.
    CliResult result = RunCli({"restore", image, "--to", parent + "/all"});
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(result.Out, "7 file(s) restored!\n");
    EXPECT_EQ(Listing(parent + "/all"), (std::vector<std::string>{"Image 1.gif", "Image 1.jpg", "Image 1.png", "Image 2.gif",
                                                                  "Image 2.jpg", "Image 2.png", "Image 3.jpg"}));
    // Pixels are compared, not bytes, so an identical picture in a different encoding still
    // passes.
    EXPECT_TRUE(SamePixels(parent + "/all/Image 2.png", PhotoVolumeFolder() + "/pictures/PIC2.PNG"));

    // --kind comes before the source here, so options are accepted in any position.
    result = RunCli({"restore", "--kind", "gif", image, "--to", parent + "/gif"});
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(result.Out, "2 file(s) restored!\n");
    EXPECT_EQ(Listing(parent + "/gif"), (std::vector<std::string>{"Image 1.gif", "Image 2.gif"}));

    // A name held by a folder cannot be written; the others are, and the count says so.
    fs::create_directories(parent + "/blocked/Image 1.jpg");
    result = RunCli({"restore", image, "--to", parent + "/blocked", "--kind", "jpg"});
    // A partial failure gives exit 1 even though some files were written.
    EXPECT_EQ(result.ExitCode, 1);
    // Of the three Jpg finds, Image 1.jpg is blocked by the folder, so stdout counts only the 2
    // written and stderr reports the 1 that failed.
    EXPECT_EQ(result.Out, "2 file(s) restored!\n");
    EXPECT_NE(result.Err.find("1 file(s) could not be written!"), std::string::npos) << result.Err;

    EXPECT_EQ(ImageFingerprint(image), before);
}

// Runs a shell command quietly; true when it succeeded.
bool Shell(const std::string& command)
{
    // std::system gives 0 only when the command exits with status 0. Output is discarded so mount
    // and format tools add nothing to the test log.
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Reads the command's stdout in chunks of at most 255 characters and strips trailing newlines, so
// a device path can be used directly. Gives an empty string if popen fails or the command prints
// nothing.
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

// Results are collected while each mount is up and checked only after every mount is undone and
// the skip decision is made.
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
    // Set by any mount that succeeds; without privileges or the mount tools none does, and the
    // test is skipped rather than failed.
    bool mounted = false;

    // A kernel file system on a loop device: the folder's device is the loop device.
    const std::string ext = work + "/ext.img";
    // Makes a 4 MiB file, formats it with mke2fs and mounts it read-only through a loop device.
    // The target mount/restored does not exist, yet the same-volume refusal is expected instead of
    // the missing-folder message.
    if (Shell("truncate -s 4M '" + ext + "' && mke2fs -q -F '" + ext + "' && mount -o loop,ro '" + ext + "' '" + mount + "'")) {
        mounted = true;
        // losetup -j lists the loop devices backing the file; the text before the first colon is
        // the device path.
        const std::string device = ShellOutput("losetup -j '" + ext + "' | cut -d: -f1");
        refusals.push_back({"loop image", RunCli({"restore", ext, "--to", mount + "/restored"})});
        refusals.push_back({"loop device", RunCli({"restore", device, "--to", mount})});
        // Unmounted before the NTFS steps reuse the same mount point.
        Shell("umount '" + mount + "'");
    }

    // ntfs-3g through FUSE, on a loop device and on the image itself: the folder's device is FUSE's.
    if (!ReadManifest("ntfs_c4k").empty()) {
        const std::string ntfs = work + "/ntfs.img";   // a copy: the shared fixture is never mounted
        fs::copy_file(VolumeImage("ntfs_c4k"), ntfs);
        // Attaches the copy read-only to the first free loop device and prints its name; empty
        // when that fails.
        const std::string device = ShellOutput("losetup --find --show -r '" + ntfs + "'");
        if (!device.empty() && Shell("ntfs-3g -o ro '" + device + "' '" + mount + "'")) {
            mounted = true;
            refusals.push_back({"fuse on loop, image", RunCli({"restore", ntfs, "--to", mount + "/restored"})});
            refusals.push_back({"fuse on loop, device", RunCli({"restore", device, "--to", mount})});
            Shell("umount '" + mount + "'");
        }
        // The loop device is detached whether or not ntfs-3g managed to mount it.
        if (!device.empty())
            Shell("losetup -d '" + device + "'");
        // This time ntfs-3g mounts the image file directly, with no loop device.
        if (Shell("ntfs-3g -o ro '" + ntfs + "' '" + mount + "'")) {
            mounted = true;
            refusals.push_back({"fuse on image", RunCli({"restore", ntfs, "--to", mount + "/restored"})});
            // The same pictures in another image are another volume.
            const CliResult elsewhere = RunCli({"restore", VolumeImage("ntfs_c4k"), "--to", mount + "/restored"});
            Shell("umount '" + mount + "'");
            // The fixture image is a different file from the mounted copy, so no refusal is
            // expected. The check falls through to the missing restored folder instead.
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

TEST(CliFind, CtrlCStopsTheScanAndKeepsTheFinds)
{
    // The 2 GiB volume: its pictures come first, then a long walk over free clusters.
    const std::string image = VolumeImage("fat32_c32k");
    const std::string scratch = FreshFolder("cli_interrupt");
    const std::string outPath = scratch + "/out", errPath = scratch + "/err";
    // Held in mutable strings because posix_spawn takes char* arguments, and data() on a non-const
    // std::string gives a writable pointer.
    std::string program = std::string(QUILLORY_BIN_DIR) + "/quillory-cli", find = "find", source = image;
    char* argv[] = {program.data(), find.data(), source.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // stdout and stderr go to files, so the output can be polled while the child runs, and stderr
    // is not a terminal.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);

    // Bounds the wait. If seven lines never appear, SIGINT is still sent and the line count below
    // fails instead of the test hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const auto lines = [&outPath] {
        const auto bytes = ReadFileBytes(outPath);
        return std::count(bytes.begin(), bytes.end(), '\n');
    };
    // The file is reread every 5 ms until all seven finds are written, so the signal arrives
    // during the walk over free clusters that follows them.
    while (lines() < 7 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // SIGINT is the signal Ctrl-C sends.
    kill(pid, SIGINT);
    int status = 0;
    waitpid(pid, &status, 0);

    // A normal exit, not death by the signal, shows that the program handled SIGINT itself.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const auto out = ReadFileBytes(outPath), err = ReadFileBytes(errPath);
    // Exactly seven lines: finds already printed are kept, and no partial line is added on
    // stopping.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 7);
    EXPECT_NE(std::string(err.begin(), err.end()).find("(stopped)"), std::string::npos) << std::string(err.begin(), err.end());
}

} // namespace
