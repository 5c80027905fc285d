// quillory-cli in thorough mode on volumes whose deleted entries carry names no real tool would
// write (tests/fixtures/make_crafted_names_volume.py): 30,000 finds of one name are all written,
// and names with terminal controls are printed visibly and restored without them.
#include "support/Commands.h"
#include "support/Files.h"
#include "support/Scratch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <regex>
#include <set>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The crafted volume of that case ("clash" or "controls"), built once in this executable's folder.
std::string CraftedVolume(const std::string& name)
{
    const std::string image = (WorkDir() / ("crafted_" + name + ".img")).string();
    if (!fs::exists(image)) {
        const std::string command = "/usr/bin/python3 " + ShellQuoted(QUILLORY_FIXTURE_DIR "/make_crafted_names_volume.py") + " "
            + ShellQuoted(image) + " " + name;
        EXPECT_EQ(RunCommand(command).ExitCode, 0) << command;
    }
    return image;
}

// The number a crafted picture carries in its one colour.
int PictureNumber(const Bytes& gif)
{
    return gif.size() == 35 ? gif[13] << 16 | gif[14] << 8 | gif[15] : -1;
}

// A folder of its own inside a fresh one, so that anything written beside it shows.
std::string RestoreFolder(const std::string& name)
{
    const std::string folder = FreshFolder(name) + "/restored";
    fs::create_directory(folder);
    return folder;
}

TEST(CliCraftedNames, EveryFindOfOneNameIsWrittenAndNothingReplaced)
{
    const std::string image = CraftedVolume("clash");
    const std::string folder = RestoreFolder("clash");
    WriteFileText(folder + "/_HOTO (3).GIF", "mine");
    WriteFileText(folder + "/Image 10002.gif", "mine too");

    const CliResult restored = RunCli({"restore", image, "--to", folder, "--thorough"});
    EXPECT_EQ(restored.ExitCode, 0) << restored.Err;
    EXPECT_EQ(restored.Out, "30000 file(s) restored!\n");
    EXPECT_EQ(Listing(fs::path(folder).parent_path()), std::vector<std::string>{"restored"});
    EXPECT_EQ(ReadFileText(folder + "/_HOTO (3).GIF"), "mine");
    EXPECT_EQ(ReadFileText(folder + "/Image 10002.gif"), "mine too");

    // The name, its numbers up to 10000 past the one taken, then each find's own "Image N".
    const struct {
        const char* Name;
        int Number;
    } expected[] = {
        {"_HOTO.GIF", 1}, {"_HOTO (2).GIF", 2}, {"_HOTO (4).GIF", 3}, {"_HOTO (10000).GIF", 9999},
        {"Image 10000.gif", 10000}, {"Image 10002 (2).gif", 10002}, {"Image 30000.gif", 30000},
    };
    for (const auto& file : expected)
        EXPECT_EQ(PictureNumber(ReadFileBytes(folder + "/" + file.Name)), file.Number) << file.Name;
    EXPECT_FALSE(fs::exists(folder + "/_HOTO (10001).GIF"));

    std::set<int> numbers;
    for (const std::string& name : Listing(folder))
        numbers.insert(PictureNumber(ReadFileBytes(folder + "/" + name)));
    numbers.erase(-1);
    EXPECT_EQ(numbers.size(), 30000u);
    EXPECT_EQ(Listing(folder).size(), 30002u);
}

// Names that would recolour the terminal and retitle its window: printed with every control
// visible, restored with each replaced, and nothing else of the line changed.
TEST(CliCraftedNames, ControlCharactersNeverReachTheTerminalOrAFileName)
{
    const std::string image = CraftedVolume("controls");
    const CliResult found = RunCli({"find", image, "--thorough"});
    ASSERT_EQ(found.ExitCode, 0) << found.Err;
    EXPECT_EQ(found.Out,
              "Gif\tImage 1.gif\t3\t1x1\t35\tcomplete\tctl PWN \\x1b[31mRED \\x1b]0;title \\x07.gif\n"
              "Gif\tImage 2.gif\t4\t1x1\t35\tcomplete\tc1 \\u009b31m csi\\u0085.gif\n"
              "Gif\tImage 3.gif\t5\t1x1\t35\tcomplete\ttab\\x09new\\x0aline\\x0ddel\\x7f.gif\n"
              "Gif\tImage 4.gif\t6\t1x1\t35\tcomplete\tplain café.gif\n");

    const std::string folder = RestoreFolder("controls");
    const CliResult restored = RunCli({"restore", image, "--to", folder, "--thorough"});
    EXPECT_EQ(restored.ExitCode, 0) << restored.Err;
    EXPECT_EQ(Listing(folder), (std::vector<std::string>{"c1 _31m csi_.gif", "ctl PWN _[31mRED _]0;title _.gif",
                                                         "plain café.gif", "tab_new_line_del_.gif"}));
    EXPECT_EQ(PictureNumber(ReadFileBytes(folder + "/ctl PWN _[31mRED _]0;title _.gif")), 1);
    EXPECT_EQ(Listing(fs::path(folder).parent_path()), std::vector<std::string>{"restored"});
}

// Ctrl-C while the 30,000 named files are still being read: the walk over the free clusters has
// not begun, and the closing line gives its size, not "0 of 0".
TEST(CliCraftedNames, AStopAmongTheNamedFilesReportsTheSizeToWalk)
{
    const std::string image = CraftedVolume("clash");
    const std::string outPath = ScratchPath("stopped.out"), errPath = ScratchPath("stopped.err");
    const int outFd = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(outFd, 0);
    const pid_t pid = StartCli({"find", image, "--thorough", "--jobs", "1"}, outFd, errPath);
    ::close(outFd);
    ASSERT_GT(pid, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (ReadFileBytes(outPath).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ::kill(pid, SIGINT);
    EXPECT_EQ(ExitCodeOf(pid), 130);
    const std::string err = ReadFileText(errPath);
    EXPECT_TRUE(std::regex_search(err, std::regex("^0 JPG, [1-9]\\d* GIF, 0 PNG found; 0 of 18 MiB walked in \\S+ \\(stopped\\)\n")))
        << err;
}

} // namespace
