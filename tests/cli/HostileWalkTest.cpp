// quillory-cli's thorough mode on volumes built to make it walk far for little
// (tests/fixtures/make_hostile_volume.py): chains of JPEG, PNG and GIF "bridges" that run on from
// cluster to cluster, a picture that never ends, 65,534 deleted entries claiming one extent, and an
// NTFS record listing its picture in 10,000 runs.
// Each finds and writes exactly what a sound volume would, and nothing outside the folder; how long
// it takes is shown by bench/hostile_bench.py.
#include "support/Commands.h"
#include "support/Files.h"
#include "support/HostileVolumes.h"
#include "support/Scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace hostile_walk {

// A folder of its own inside a fresh one, so that anything written beside it shows.
std::string RestoreFolder(const std::string& name)
{
    const std::string folder = FreshFolder(name) + "/restored";
    fs::create_directory(folder);
    return folder;
}

// The bridges never reach a frame, so they are no find; the real pictures behind a zero cluster
// are, whole, on one thread and on two; restore writes each of them.
TEST(HostileWalk, BridgesFindTheRealPicturesOnly)
{
    const std::map<std::string, std::pair<std::string, std::string>> real = {
        {"jpg", {"Jpg", "16x16"}}, {"png", {"Png", "24x16"}}, {"gif", {"Gif", "6x4"}}};
    for (const char* kind : {"jpeg", "png", "gif"}) {
        for (const int cluster : {4096, 512}) {
            const std::string name = std::string("bridges_") + kind + "_" + std::to_string(cluster);
            SCOPED_TRACE(name);
            const std::string image =
                HostileVolume(name, std::string("bridges-") + kind, cluster == 4096 ? "16" : "4", cluster);
            std::map<std::string, std::string> manifest;   // cluster -> kind
            std::istringstream in(ReadFileText(image + ".tsv"));
            std::string at, what, size;
            while (in >> at >> what >> size)
                manifest[at] = what;
            ASSERT_GT(manifest.size(), 30u);

            for (const char* jobs : {"1", "2"}) {
                const CliResult result = RunCli({"find", image, "--thorough", "--jobs", jobs});
                ASSERT_EQ(result.ExitCode, 0) << result.Err;
                const std::map<std::string, CliFind> finds = CliFindsByCluster(result.Out);
                EXPECT_EQ(finds.size(), manifest.size()) << "jobs " << jobs;
                for (const auto& [first, picture] : manifest) {
                    const auto found = finds.find(first);
                    ASSERT_NE(found, finds.end()) << picture << " at cluster " << first;
                    EXPECT_EQ(found->second.Section, real.at(picture).first);
                    EXPECT_EQ(found->second.Size, real.at(picture).second);
                    EXPECT_EQ(found->second.Grade, "complete");
                }
            }
            const std::string folder = RestoreFolder(name);
            const CliResult restored = RunCli({"restore", image, "--to", folder, "--thorough"});
            EXPECT_EQ(restored.ExitCode, 0) << restored.Err;
            EXPECT_EQ(Listing(folder).size(), manifest.size());
            EXPECT_EQ(Listing(fs::path(folder).parent_path()), std::vector<std::string>{"restored"});
        }
    }
}

// A picture whose data never ends is one find, cut off at the end of the free space and written.
TEST(HostileWalk, PictureThatNeverEndsIsOneDamagedFind)
{
    const std::string image = HostileVolume("endless", "endless", "4", 512);
    const CliResult result = RunCli({"find", image, "--thorough"});
    ASSERT_EQ(result.ExitCode, 0) << result.Err;
    const std::map<std::string, CliFind> finds = CliFindsByCluster(result.Out);
    ASSERT_EQ(finds.size(), 1u) << result.Out;
    const CliFind& find = finds.begin()->second;
    EXPECT_EQ(finds.begin()->first, "2");
    EXPECT_EQ(find.Section, "Jpg");
    EXPECT_EQ(find.Grade, "damaged");
    EXPECT_GT(std::stoull(find.Length), 3u << 20);

    const std::string folder = RestoreFolder("endless");
    const CliResult restored = RunCli({"restore", image, "--to", folder, "--thorough"});
    EXPECT_EQ(restored.ExitCode, 0) << restored.Err;
    ASSERT_EQ(Listing(folder).size(), 1u);
    EXPECT_EQ(fs::file_size(folder + "/" + Listing(folder).front()), std::stoull(find.Length));
    EXPECT_EQ(Listing(fs::path(folder).parent_path()), std::vector<std::string>{"restored"});
}

// 65,534 deleted entries claim the same 64 MiB, which begins like a JPEG and holds zeros: it is
// read and graded once, is no picture, and nothing is written.
TEST(HostileWalk, EntriesClaimingOneExtentAreReadOnce)
{
    const std::string image = HostileVolume("one_extent", "one-extent", "80", 4096);
    for (const char* jobs : {"1", "2"}) {
        const std::string folder = RestoreFolder(std::string("one_extent_") + jobs);
        const CliResult restored = RunCli({"restore", image, "--to", folder, "--thorough", "--jobs", jobs});
        EXPECT_EQ(restored.ExitCode, 0) << restored.Err;
        EXPECT_TRUE(Listing(folder).empty());
        EXPECT_EQ(Listing(fs::path(folder).parent_path()), std::vector<std::string>{"restored"});
    }
}

// A record whose picture lies in 10,000 runs is taken for damaged and skipped: its picture is
// carved, unnamed, and the file beside it still comes back under its name.
TEST(HostileWalk, RecordOfTenThousandRunsIsSkipped)
{
    const std::string image = HostileVolume("many_runs", "many-runs", "8", 512);
    std::istringstream in(ReadFileText(image + ".tsv"));
    std::string many, good, kind, size;
    ASSERT_TRUE(in >> many >> kind >> size >> good);
    for (const char* jobs : {"1", "2"}) {
        const CliResult result = RunCli({"find", image, "--thorough", "--jobs", jobs});
        ASSERT_EQ(result.ExitCode, 0) << result.Err;
        const std::map<std::string, CliFind> finds = CliFindsByCluster(result.Out);
        ASSERT_EQ(finds.size(), 2u) << result.Out;
        ASSERT_TRUE(finds.contains(many) && finds.contains(good)) << result.Out;
        EXPECT_EQ(finds.at(many).Name, "");
        EXPECT_EQ(finds.at(many).Grade, "complete");
        EXPECT_EQ(finds.at(good).Name, "GOOD.JPG");
        EXPECT_EQ(finds.at(good).Grade, "complete");
    }
    const std::string folder = RestoreFolder("many_runs");
    const CliResult restored = RunCli({"restore", image, "--to", folder, "--thorough"});
    EXPECT_EQ(restored.ExitCode, 0) << restored.Err;
    const std::vector<std::string> files = Listing(folder);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_NE(std::find(files.begin(), files.end(), "GOOD.JPG"), files.end());
    EXPECT_EQ(std::find(files.begin(), files.end(), "MANYRUNS.JPG"), files.end());
    for (const std::string& file : files)
        EXPECT_EQ(fs::file_size(folder + "/" + file), std::stoull(size)) << file;
}

} // namespace hostile_walk
