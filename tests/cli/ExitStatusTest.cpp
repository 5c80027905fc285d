// How quillory-cli runs end when they cannot do all they set out to: standard output that cannot
// be written, a reader that went away, and a stop by Ctrl-C or SIGTERM in the middle of a restore.
#include "support/Commands.h"
#include "support/Files.h"
#include "support/PhotoVolumes.h"
#include "support/Scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <regex>
#include <vector>

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::size_t Entries(const std::string& folder)
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder))
        ++count;
    return count;
}

} // namespace

// A full disk under standard output fails the run whatever the command, and says why; the files a
// restore wrote are still there.
TEST(CliExitStatus, OutputThatCannotBeWrittenIsAnError)
{
    const std::string image = VolumeImage("fat16_c2k");
    const std::string folder = FreshFolder("restored");
    const std::vector<std::vector<std::string>> cases = {
        {"probe", image},
        {"find", image},
        {"find", image, "--jobs", "3"},
        {"restore", image, "--to", folder},
        {"--version"},
    };
    for (const auto& args : cases) {
        const CliResult result = RunCli(args, "/dev/full");
        EXPECT_EQ(result.ExitCode, 1) << args.front();
        EXPECT_NE(result.Err.find("The output cannot be written! (No space left on device)\n"), std::string::npos)
            << args.front() << ": " << result.Err;
    }
    EXPECT_EQ(Entries(folder), 7u);
}

// A reader that went away (as head -1 does after its line): the scan stops at once and ends as a
// shell expects of a command cut off by a closed pipe, without a word on stderr, in both modes.
TEST(CliExitStatus, AClosedPipeEndsTheScanQuietly)
{
    const std::vector<std::vector<std::string>> cases = {
        {"find", ManyFindsVolume()},
        {"find", ManyFindsVolume(), "--thorough"},
    };
    for (const auto& args : cases) {
        int pipeEnds[2];
        ASSERT_EQ(::pipe(pipeEnds), 0);
        ::close(pipeEnds[0]);
        const std::string errPath = ScratchPath("closed_pipe_err");
        const pid_t pid = StartCli(args, pipeEnds[1], errPath);
        ::close(pipeEnds[1]);
        ASSERT_GT(pid, 0);
        EXPECT_EQ(ExitCodeOf(pid), 141) << args.back();
        EXPECT_EQ(ReadFileText(errPath), "") << args.back();
    }
}

// Ctrl-C or SIGTERM while a restore writes, on a volume with hundreds of finds: the files written
// so far stay (and nothing half-written), the closing lines say how many finds were left
// unwritten, and the status is that of the signal.
TEST(CliExitStatus, AStoppedRestoreSaysWhatItLeftUnwritten)
{
    const std::string image = ManyFindsVolume();
    const CliResult all = RunCli({"find", image});
    ASSERT_EQ(all.ExitCode, 0);
    const auto finds = static_cast<std::size_t>(std::count(all.Out.begin(), all.Out.end(), '\n'));
    ASSERT_GE(finds, 200u);

    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal == SIGINT ? "SIGINT" : "SIGTERM");
        std::string folder;
        int exitCode = 0;
        // On a busy machine the restore may write its last file before the signal is sent: the
        // run then ends as an ordinary one and is tried again.
        for (int attempt = 0; attempt < 5 && exitCode == 0; ++attempt) {
            folder = FreshFolder((signal == SIGINT ? "interrupted_" : "terminated_") + std::to_string(attempt));
            // The first file appearing in the folder means the scan is over and the writing has begun.
            const int watch = ::inotify_init1(IN_CLOEXEC);
            ASSERT_GE(watch, 0);
            ASSERT_GE(::inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_MOVED_TO), 0);
            const int outFd = ::open((folder + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            const pid_t pid = StartCli({"restore", image, "--to", folder, "--jobs", "1"}, outFd, folder + ".err");
            ::close(outFd);
            ASSERT_GT(pid, 0);
            char event[sizeof(inotify_event) + 256];
            ASSERT_GT(::read(watch, event, sizeof event), 0);
            ::kill(pid, signal);
            ::close(watch);
            exitCode = ExitCodeOf(pid);
        }
        EXPECT_EQ(exitCode, 128 + signal);
        const std::string outPath = folder + ".out", errPath = folder + ".err";

        const std::string out = ReadFileText(outPath), err = ReadFileText(errPath);
        std::smatch restored, left;
        ASSERT_TRUE(std::regex_match(out, restored, std::regex("(\\d+) file\\(s\\) restored!\n")));
        ASSERT_TRUE(std::regex_search(err, left, std::regex("\n(\\d+) file\\(s\\) not written: the restore was stopped!\n"))) << err;
        const std::size_t written = std::stoul(restored[1]);
        EXPECT_LT(written, finds);
        EXPECT_EQ(written + std::stoul(left[1]), finds);
        EXPECT_EQ(Entries(folder), written);
        EXPECT_TRUE(err.ends_with("Interrupted: the run did not finish!\n")) << err;
    }
}
