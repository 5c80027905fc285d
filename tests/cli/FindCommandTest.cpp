// quillory-cli find, driven as a user would: output lines, messages, exit codes, and Ctrl-C.
#include "support/Commands.h"
#include "support/Files.h"
#include "support/PhotoVolumes.h"
#include "support/Scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Declared here so posix_spawn can hand the child the test's own environment.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// The exact standard output of find on fat32_c4k: one tab-separated line per find giving kind,
// name, first cluster and width x height. The clusters step by 3 from 4 to 22, and the seven lines
// hold 3 Jpg, 2 Gif and 2 Png, which is the summary checked on stderr below.
const char* const Fat32Finds =
    "Jpg\tImage 1.jpg\t4\t320x240\n"
    "Gif\tImage 1.gif\t7\t60x40\n"
    "Png\tImage 1.png\t10\t120x90\n"
    "Jpg\tImage 2.jpg\t13\t200x150\n"
    "Gif\tImage 2.gif\t16\t50x50\n"
    "Png\tImage 2.png\t19\t33x17\n"
    "Jpg\tImage 3.jpg\t22\t40x30\n";

TEST(CliFind, PrintsOneLinePerFindInTheOrderFound)
{
    const std::string image = VolumeImage("fat32_c4k");
    // Ties the first expected cluster, 4, to the fixture's manifest, so a rebuilt fixture with
    // another layout fails here with a plain cause instead of a long string mismatch.
    ASSERT_EQ(ReadManifest("fat32_c4k")[1].FirstCluster, 4);
    const CliResult result = RunCli({"find", image});
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    // Whole-string equality, so a missing, extra or reordered line fails.
    EXPECT_EQ(result.Out, Fat32Finds);
    // Not a terminal: no bar, only the closing summary.
    EXPECT_EQ(result.Err.find('\r'), std::string::npos);
    // Counted from the expected lines: Jpg appears 3 times, Gif and Png 2 times each.
    EXPECT_NE(result.Err.find("3 JPG, 2 GIF, 2 PNG found"), std::string::npos) << result.Err;
}

// Each source is tried with probe, find and restore, and all three must give the same status: 2
// for a malformed command line (empty SOURCE, missing or extra arguments), 1 for a source or
// folder that exists but cannot be used.
TEST(CliFind, RefusesWhatItCannotScan)
{
    struct Case {
        std::vector<std::string> Args;
        int Exit;
        std::string Message;
    };
    const std::string picture = PhotoVolumeFolder() + "/pictures/JFIF1.JPG";
    const std::string image = VolumeImage("fat16_c2k");
    // Never created by any case; checked after the loop, so no refused restore made its output
    // folder.
    const std::string unused = QUILLORY_TEST_WORK_DIR "/unused";
    // What SOURCE is and why it will not do, with the same status in every command. A FIFO is
    // refused before it is opened: the open would wait for a writer that never comes.
    const std::string fifo = ScratchPath("volume.fifo");
    // The FIFO has no writer, so a command that opened it would block; a case that ends with the
    // pipe message shows the refusal came before the open.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string file = ScratchPath("a file");
    WriteFileText(file, "not a folder");
    const char* const emptySource = "No source given: SOURCE is empty!";
    const char* const folder = "The source is a folder, not a volume!";
    const char* const pipe = "The source is a pipe (FIFO): a volume is read at any place, which a pipe cannot do!";
    const char* const characterDevice = "The source is a character device, not a block device holding a volume!";
    const std::string emptyFile = ScratchPath("empty.img");
    // An image file of zero bytes, which must get its own message rather than a generic one for an
    // unknown file system.
    WriteFileText(emptyFile, "");
    // A missing file gives status 1 with the path echoed in brackets, and a parent that is missing
    // or is a file gives the reason from the system call after the path.
    const Case cases[] = {
        {{"probe", ""}, 2, emptySource},
        {{"find", ""}, 2, emptySource},
        {{"restore", "", "--to", unused}, 2, emptySource},
        {{"probe", QUILLORY_TEST_WORK_DIR}, 1, folder},
        {{"find", QUILLORY_TEST_WORK_DIR}, 1, folder},
        {{"restore", QUILLORY_TEST_WORK_DIR, "--to", unused}, 1, folder},
        {{"probe", fifo}, 1, pipe},
        {{"find", fifo, "--jobs", "2"}, 1, pipe},
        {{"restore", fifo, "--to", unused}, 1, pipe},
        {{"probe", "/dev/null"}, 1, characterDevice},
        {{"find", "/dev/zero"}, 1, characterDevice},
        {{"restore", "/dev/null", "--to", unused}, 1, characterDevice},
        {{"restore", image, "--to", file}, 1, "The path for restored files names a file, not a folder!"},
        {{"find"}, 2, "usage: quillory-cli find SOURCE"},
        {{"find", "a.img", "b.img"}, 2, "usage: quillory-cli find SOURCE"},
        {{"find", QUILLORY_TEST_WORK_DIR "/no such volume.img"}, 1, "Drive not found! (" QUILLORY_TEST_WORK_DIR "/no such volume.img)\n"},
        {{"probe", emptyFile}, 1, "The disk-image file is empty: it holds no volume!"},
        {{"find", emptyFile, "--thorough"}, 1, "The disk-image file is empty: it holds no volume!"},
        {{"find", picture}, 1, "The software supports only FAT and NTFS file systems!"},
        {{"restore", VolumeImage("fat16_c2k")}, 2, "usage: quillory-cli restore"},
        {{"restore", VolumeImage("fat16_c2k"), "--to"}, 2, "usage: quillory-cli restore"},
        {{"restore", VolumeImage("fat16_c2k"), "--to", "x", "--kind", "bmp"}, 2, "usage: quillory-cli restore"},
        {{"restore", picture, "--to", unused}, 1, "The software supports only FAT and NTFS file systems!"},
        {{"restore", VolumeImage("fat16_c2k"), "--to", QUILLORY_TEST_WORK_DIR "/no such parent/out"}, 1,
         "Folder to save restored files does not exist! (" QUILLORY_TEST_WORK_DIR "/no such parent/out: No such file or directory)\n"},
        {{"restore", image, "--to", file + "/out"}, 1, "Folder to save restored files does not exist! (" + file + "/out: Not a directory)\n"},
    };
    for (const Case& c : cases) {
        const CliResult result = RunCli(c.Args);
        // Brackets make empty arguments visible: {"probe", ""} is labelled "[probe][]".
        std::string label;
        for (const std::string& arg : c.Args)
            label += "[" + arg + "]";
        EXPECT_EQ(result.ExitCode, c.Exit) << label;
        EXPECT_NE(result.Err.find(c.Message), std::string::npos) << label << ": " << result.Err;
        // Every refusal happens before any find is printed.
        EXPECT_EQ(result.Out, "") << label;
    }
    EXPECT_FALSE(fs::exists(unused));
    // The restore aimed at this file must not have written to it.
    EXPECT_EQ(ReadFileText(file), "not a folder");
}

// A refused command line says what is wrong before the usage line, and changes nothing.
TEST(CliUsage, SaysWhatIsWrongBeforeTheUsageLine)
{
    const std::string image = VolumeImage("fat16_c2k");
    const std::string unused = QUILLORY_TEST_WORK_DIR "/unused";
    // Each expected stderr is exactly the reason line followed by one of these usage lines.
    const std::string find = "usage: quillory-cli find SOURCE [--partition N] [--thorough] [--jobs N]\n";
    const std::string restore = "usage: quillory-cli restore SOURCE --to DIR [--partition N] [--kind jpg|gif|png] [--thorough] [--jobs N]\n";
    const std::string probe = "usage: quillory-cli probe SOURCE [--partition N]\n";
    const struct {
        std::vector<std::string> Args;
        std::string Err;
    } cases[] = {
        {{"restore", image, "--to", unused, "--kind", "bmp"}, "unknown kind 'bmp' (use jpg, gif or png)\n" + restore},
        {{"restore", image, "--to", unused, "--kind"}, "unknown kind '' (use jpg, gif or png)\n" + restore},
        {{"find", image, "--jobs", "0"}, "--jobs needs a whole number from 1 to 64\n" + find},
        {{"find", image, "--jobs", "65"}, "--jobs needs a whole number from 1 to 64\n" + find},
        {{"restore", image, "--to", unused, "--jobs", "two"}, "--jobs needs a whole number from 1 to 64\n" + restore},
        {{"find", image, "--jobs"}, "--jobs needs a whole number from 1 to 64\n" + find},
        {{"find", "--x", image}, "unknown option '--x'\n" + find},
        {{"restore", image, "--to", unused, "-k"}, "unknown option '-k'\n" + restore},
        {{"find", image, "--\x1b]0;title\x07"}, "unknown option '--\\x1b]0;title\\x07'\n" + find},
        {{"find", image, "--jobs", "2", "--jobs", "2"}, "option '--jobs' given twice\n" + find},
        {{"restore", image, "--to", unused, "--to", unused}, "option '--to' given twice\n" + restore},
        {{"find", image, image}, "unexpected argument '" + image + "'\n" + find},
        {{"probe", image, "x"}, "unexpected argument 'x'\n" + probe},
        {{"drives", "x"}, "unexpected argument 'x'\nusage: quillory-cli drives\n"},
        {{"find"}, "SOURCE missing\n" + find},
        {{"probe"}, "SOURCE missing\n" + probe},
        {{"restore", "--to", unused}, "SOURCE missing\n" + restore},
        {{"restore", image}, "--to DIR missing\n" + restore},
        {{"restore", image, "--to", ""}, "--to needs a folder\n" + restore},
    };
    for (const auto& c : cases) {
        const CliResult result = RunCli(c.Args);
        EXPECT_EQ(result.ExitCode, 2) << c.Err;
        // Exact equality here, unlike the substring check in the previous test: nothing else may
        // be printed.
        EXPECT_EQ(result.Err, c.Err);
        EXPECT_EQ(result.Out, "") << c.Err;
    }
    const CliResult unknown = RunCli({"scan", image});
    EXPECT_EQ(unknown.ExitCode, 2);
    // Only the start is checked: the unknown command is named, then the usage text begins with the
    // drives line.
    EXPECT_TRUE(unknown.Err.starts_with("unknown command 'scan'\nusage: quillory-cli drives\n")) << unknown.Err;
    EXPECT_FALSE(fs::exists(unused));
}

TEST(CliFind, CtrlCStopsTheScanAndKeepsTheFinds)
{
    // The 2 GiB volume: its pictures come first, then a long walk over free clusters.
    const std::string image = VolumeImage("fat32_c32k");
    const std::string scratch = FreshFolder("cli_interrupt");
    const std::string outPath = scratch + "/out", errPath = scratch + "/err";
    // Kept in std::string so data() gives the writable char* that posix_spawn's argv requires.
    std::string program = CliPath(), find = "find", source = image;
    char* argv[] = {program.data(), find.data(), source.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Output goes to files so the test can poll standard output while the run goes on, and stderr
    // is not a terminal.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    // Spawned directly instead of through RunCli because the test needs the pid to send the signal
    // mid-run.
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);

    // Bounds the wait: if seven lines never appear, SIGINT is still sent after 60 s and the line
    // count check then fails.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const auto lines = [&outPath] {
        const auto bytes = ReadFileBytes(outPath);
        return std::count(bytes.begin(), bytes.end(), '\n');
    };
    // Polls every 5 ms until seven finds are printed; the signal then lands during the walk over
    // free clusters.
    while (lines() < 7 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    kill(pid, SIGINT);
    int status = 0;
    waitpid(pid, &status, 0);

    // The finds so far are kept, and the run says it did not finish, with the status of an
    // interrupt.
    ASSERT_TRUE(WIFEXITED(status));
    // 130 is 128 + SIGINT (2), the status a shell reports for a command stopped by Ctrl-C.
    EXPECT_EQ(WEXITSTATUS(status), 130);
    const auto out = ReadFileBytes(outPath);
    const std::string err = ReadFileText(errPath);
    // Exactly seven: the finds printed before the signal are all kept and none is added after it.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 7);
    // The stopped marker must come directly before the closing interrupt line.
    EXPECT_NE(err.find("(stopped)\nInterrupted: the run did not finish!\n"), std::string::npos) << err;
}

} // namespace
