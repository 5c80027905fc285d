// quillory-cli on several threads: the lines, files and counts of one thread, whatever the number
// of threads; and a device that goes away in the middle of a scan ends it with failed reads, not
// a crash.
#include "support/Commands.h"
#include "support/Files.h"
#include "support/PhotoVolumes.h"
#include "support/Scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Handed to posix_spawn below so the scan runs with the test's own environment.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// Counts newline characters, so a last line without one is not counted; find prints one line per
// find, so for its output this is the number of finds.
std::size_t Lines(const std::string& text)
{
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The closing line without its time: "12 JPG, 5 GIF, 9 PNG found; 63 of 64 MiB walked".
std::string Summary(const std::string& err)
{
    // With no " in " in the text, find returns npos and substr keeps the whole string.
    return err.substr(0, err.find(" in "));
}

// One thread's output is the reference; the other runs also put --jobs before the image, so option
// order is varied too.
TEST(CliJobs, SeveralThreadsFindAndWriteWhatOneDoes)
{
    const std::string image = ManyFindsVolume();
    const CliResult one = RunCli({"find", image, "--jobs", "1"});
    ASSERT_EQ(one.ExitCode, 0) << one.Err;
    // At least 200 finds, so that the work really is shared among the threads.
    ASSERT_GE(Lines(one.Out), 200u);
    for (const char* jobs : {"2", "3", "8"}) {
        const CliResult many = RunCli({"find", "--jobs", jobs, image});
        EXPECT_EQ(many.ExitCode, 0) << jobs;
        // Byte-for-byte equality: the order of the lines must not depend on the number of threads.
        EXPECT_EQ(many.Out, one.Out) << jobs;
        EXPECT_EQ(Summary(many.Err), Summary(one.Err)) << jobs;
    }

    const std::string folder = FreshFolder("cli_jobs");
    const CliResult written = RunCli({"restore", image, "--to", folder + "/one", "--jobs", "1"});
    ASSERT_EQ(written.ExitCode, 0) << written.Err;
    EXPECT_EQ(written.Out, std::to_string(Lines(one.Out)) + " file(s) restored!\n");
    const auto names = Listing(folder + "/one");
    ASSERT_EQ(names.size(), Lines(one.Out));
    for (const char* jobs : {"2", "5"}) {
        const std::string other = folder + "/jobs" + jobs;
        const CliResult again = RunCli({"restore", image, "--jobs", jobs, "--to", other});
        EXPECT_EQ(again.ExitCode, 0) << jobs;
        EXPECT_EQ(again.Out, written.Out) << jobs;
        // Each thread count must write the same names, and each file's bytes are compared with the
        // one-thread copy.
        ASSERT_EQ(Listing(other), names) << jobs;
        for (const std::string& name : names)
            ASSERT_EQ(ReadFileBytes(other + "/" + name), ReadFileBytes(folder + "/one/" + name)) << jobs << " " << name;
    }
}

// Each case must end with exit code 2 and that command's usage text: a missing value, 0, 65,
// words, a trailing letter, a negative number or a repeated option.
TEST(CliJobs, RefusesABadNumberOfThreads)
{
    const std::string image = VolumeImage("fat16_c2k");
    const std::string unused = (WorkDir() / "unused").string();
    const std::vector<std::vector<std::string>> cases = {
        {"find", image, "--jobs"},
        {"find", image, "--jobs", "0"},
        {"find", image, "--jobs", "65"},
        {"find", image, "--jobs", "two"},
        {"find", image, "--jobs", "2", "--jobs", "2"},
        {"restore", image, "--to", unused, "--jobs", "-1"},
        {"restore", image, "--to", unused, "--jobs", "1x"},
    };
    for (const auto& args : cases) {
        const CliResult result = RunCli(args);
        EXPECT_EQ(result.ExitCode, 2) << args.back();
        EXPECT_NE(result.Err.find("usage: quillory-cli " + args.front()), std::string::npos) << result.Err;
    }
    // A refused restore must not have created its target folder.
    EXPECT_FALSE(fs::exists(unused));
}

// The 2 GiB volume has its pictures at the start and a long walk after them; one more picture
// near its end is found only when the reads there still work.
TEST(CliJobs, ADeviceThatGoesAwayEndsTheScanWithFailedReads)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root for a loop device";
    const auto files = ReadManifest("fat32_c32k");
    ASSERT_FALSE(files.empty());
    const std::string work = FreshFolder("cli_device_gone");
    const std::string copy = work + "/gone.img";
    constexpr std::uint64_t ClusterBytes = 32768;
    constexpr std::int32_t LateCluster = 66000;
    // FAT data clusters start at 2, so the data area begins (FirstCluster - 2) clusters before a
    // known file's offset; with FirstCluster 10 that is 8 * 32768 bytes before it.
    const std::uint64_t dataStart = files[1].Offset - (static_cast<std::uint64_t>(files[1].FirstCluster) - 2) * ClusterBytes;
    const auto late = ReadFileBytes(PhotoVolumeFolder() + "/pictures/JFIF1.JPG");
    // Builds a fresh sparse copy each time, since each run below empties the copy it used.
    const auto makeCopy = [&] {
        fs::remove(copy);
        if (!Shell("cp --sparse=always '" + VolumeImage("fat32_c32k") + "' '" + copy + "'"))
            return false;
        std::fstream out(copy, std::ios::in | std::ios::out | std::ios::binary);
        // Cluster 66000 lies 65998 * 32768 = 2,162,622,464 bytes past the data start, far beyond
        // the other pictures.
        out.seekp(static_cast<std::streamoff>(dataStart + (LateCluster - 2) * ClusterBytes));
        out.write(reinterpret_cast<const char*>(late.data()), static_cast<std::streamsize>(late.size()));
        return static_cast<bool>(out);
    };
    ASSERT_TRUE(makeCopy());
    const CliResult whole = RunCli({"find", copy});
    // Read whole, the copy yields 8 finds, one of them at cluster 66000.
    ASSERT_EQ(Lines(whole.Out), 8u) << whole.Out;
    ASSERT_NE(whole.Out.find("\t" + std::to_string(LateCluster) + "\t"), std::string::npos) << whole.Out;

    for (const char* jobs : {"1", "2"}) {
        SCOPED_TRACE(std::string("--jobs ") + jobs);
        ASSERT_TRUE(makeCopy());
        // Attached read-only; an empty answer means no loop device could be set up.
        const std::string device = ShellOutput("losetup --find --show -r '" + copy + "'");
        if (device.empty())
            GTEST_SKIP() << "no loop device here";

        const std::string outPath = work + "/out", errPath = work + "/err";
        std::string program = CliPath(), find = "find", source = device,
                    option = "--jobs", count = jobs;
        // posix_spawn takes non-const char*, so each argument lives in its own std::string and is
        // passed via data().
        char* argv[] = {program.data(), find.data(), source.data(), option.data(), count.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The scan's output goes to files that the loop below polls while the scan runs.
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Waits until the 7 early finds are printed, or for 60 seconds at most, before the device
        // is pulled.
        while (Lines(ReadFileText(outPath)) < 7 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // The kernel keeps a detached loop device for its last opener; emptying its file and
        // taking the new size is what makes the device go away under the scan's descriptor.
        EXPECT_TRUE(Shell("losetup -d " + device));
        EXPECT_TRUE(Shell("truncate -s 0 '" + copy + "' && losetup -c " + device));
        int status = 0;
        waitpid(pid, &status, 0);

        ASSERT_TRUE(WIFEXITED(status)) << "the scan did not end normally";
        EXPECT_EQ(WEXITSTATUS(status), 0);
        const std::string out = ReadFileText(outPath), err = ReadFileText(errPath);
        // Everything before the last "Jpg\t": the 7 early lines without the late picture's line.
        EXPECT_EQ(out, whole.Out.substr(0, whole.Out.rfind("Jpg\t")));
        // 3 + 2 + 2 = 7, the early finds only.
        EXPECT_NE(err.find("3 JPG, 2 GIF, 2 PNG found"), std::string::npos) << err;
        // The summary must not mark the scan as stopped.
        EXPECT_EQ(err.find("(stopped)"), std::string::npos) << err;
    }
}

} // namespace
