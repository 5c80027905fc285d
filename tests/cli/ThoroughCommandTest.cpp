// quillory-cli find --thorough and restore --thorough on real volumes of deleted camera photos:
// every intact picture comes back byte for byte under its name, a damaged one is never called
// complete, and the default mode's output does not change.
#include "support/Commands.h"
#include "support/Files.h"
#include "support/PhotoVolumes.h"
#include "support/Scratch.h"
#include "support/ThoroughVolumes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>

namespace fs = std::filesystem;

namespace {

// The name the file system kept: a FAT entry without long-name entries (a plain 8.3 name, as a
// camera writes it) loses its first letter on deletion.
std::string KeptName(const std::string& volume, const std::string& name)
{
    static const std::regex shortName("[A-Z0-9_]{1,8}\\.[A-Z0-9]{1,3}");
    if (volume.starts_with("fat") && std::regex_match(name, shortName))
        return "_" + name.substr(1);
    return name;
}

class CliThorough : public ::testing::TestWithParam<const char*> {};

TEST_P(CliThorough, RestoresEveryIntactPictureExactlyUnderItsName)
{
    const std::string volume = GetParam();
    const auto pictures = ReadThoroughManifest(volume);
    if (pictures.empty())
        GTEST_SKIP() << volume << " was not built (no ntfs-3g here)";
    const std::string image = ThoroughVolumeImage(volume);
    const std::uint64_t fingerprint = ImageFingerprint(image);
    const CliResult defaultBefore = RunCli({"find", image, "--jobs", "1"});
    ASSERT_EQ(defaultBefore.ExitCode, 0) << defaultBefore.Err;

    const CliResult found = RunCli({"find", image, "--thorough", "--jobs", "1"});
    ASSERT_EQ(found.ExitCode, 0) << found.Err;
    // The files found by name graded on threads: the same finds in the same order.
    EXPECT_EQ(RunCli({"find", image, "--thorough", "--jobs", "3"}).Out, found.Out);
    std::map<std::string, std::vector<std::string>> byName;
    int nameless = 0;
    for (const auto& line : TabColumns(found.Out)) {
        ASSERT_EQ(line.size(), 7u) << found.Out;
        EXPECT_TRUE(line[5] == "complete" || line[5] == "damaged") << line[5];
        if (line[6].empty())
            ++nameless;
        else
            byName[line[6]] = line;
    }

    const std::string folder = FreshFolder(volume);
    const CliResult restored = RunCli({"restore", image, "--to", folder, "--thorough"});
    ASSERT_EQ(restored.ExitCode, 0) << restored.Err;

    std::size_t expectedFiles = 0;
    for (const ManifestPicture& picture : pictures) {
        SCOPED_TRACE(volume + ": " + picture.Name);
        const Bytes original = ReadFileBytes(picture.Path);
        if (picture.State == "kept") {
            for (const auto& entry : fs::directory_iterator(folder))
                EXPECT_NE(ReadFileBytes(entry.path()), original) << entry.path();
            continue;
        }
        // The photo written over this document's clusters is carved; the document's record is stale.
        if (picture.State == "stale") {
            EXPECT_FALSE(byName.contains(picture.Name)) << found.Out;
            continue;
        }
        ++expectedFiles;
        if (picture.State == "nameless") {
            bool back = false;
            for (const auto& entry : fs::directory_iterator(folder))
                back = back || (entry.path().filename().string().starts_with("Image ") && ReadFileBytes(entry.path()) == original);
            EXPECT_TRUE(back);
            continue;
        }
        const std::string name = KeptName(volume, picture.Name);
        ASSERT_TRUE(byName.contains(name)) << found.Out;
        const auto& line = byName[name];
        if (picture.State == "overwritten") {
            EXPECT_EQ(line[5], "damaged");
            EXPECT_TRUE(fs::exists(folder + "/" + name));
            continue;
        }
        EXPECT_EQ(line[5], "complete");
        EXPECT_EQ(line[4], std::to_string(original.size()));
        EXPECT_EQ(ReadFileBytes(folder + "/" + name), original);
    }
    EXPECT_EQ(static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator())), expectedFiles);
    EXPECT_EQ(TabColumns(found.Out).size(), expectedFiles);
    EXPECT_NE(restored.Out.find(std::to_string(expectedFiles) + " file(s) restored!"), std::string::npos) << restored.Out;

    // The default mode is untouched by all this, and nothing was ever written to the volume.
    const CliResult defaultAfter = RunCli({"find", image, "--jobs", "1"});
    EXPECT_EQ(defaultAfter.Out, defaultBefore.Out);
    EXPECT_EQ(ImageFingerprint(image), fingerprint);
}

INSTANTIATE_TEST_SUITE_P(Volumes, CliThorough, ::testing::Values("fat16_c2k", "fat32_c4k", "fat32_c32k", "ntfs_c4k"));

TEST(CliThoroughRestore, NeverReplacesAFileButNumbersTheName)
{
    const std::string image = ThoroughVolumeImage("fat16_c2k");
    const std::string folder = FreshFolder("again");
    const std::string name = "Urlaub – Sonnenuntergang.jpg";
    WriteFileText(folder + "/" + name, "mine");
    const CliResult first = RunCli({"restore", image, "--to", folder, "--thorough", "--kind", "png"});
    ASSERT_EQ(first.ExitCode, 0) << first.Err;
    EXPECT_TRUE(fs::exists(folder + "/Ünïcödé café.png"));
    EXPECT_FALSE(fs::exists(folder + "/animation.gif"));
    const CliResult second = RunCli({"restore", image, "--to", folder, "--thorough", "--kind", "jpg"});
    ASSERT_EQ(second.ExitCode, 0) << second.Err;
    EXPECT_EQ(ReadFileText(folder + "/" + name), "mine");
    EXPECT_EQ(ReadFileBytes(folder + "/Urlaub – Sonnenuntergang (2).jpg"),
              ReadFileBytes(ThoroughVolumeFolder() + "/pictures/fat16_c2k/" + name));
}

// A damaged photo's extent, guessed from its size, runs over a whole photo whose own entry
// survives: the whole one still comes back, on one thread and on several.
TEST(CliThoroughOverlap, AWholePhotoUnderADamagedOnesGuessIsKept)
{
    const std::string image = (WorkDir() / "overlap.img").string();
    const std::string command = "/usr/bin/python3 " + std::string(QUILLORY_FIXTURE_DIR) + "/make_overlap_volume.py '" + image + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);

    const CliResult found = RunCli({"find", image, "--thorough", "--jobs", "1"});
    ASSERT_EQ(found.ExitCode, 0) << found.Err;
    EXPECT_EQ(RunCli({"find", image, "--thorough", "--jobs", "3"}).Out, found.Out);
    std::map<std::string, std::string> grades;
    for (const auto& line : TabColumns(found.Out))
        grades[line.at(6)] = line.at(5);
    EXPECT_EQ(grades["IMG_0003.JPG"], "complete") << found.Out;
    EXPECT_EQ(grades["_MG_0101.JPG"], "damaged") << found.Out;

    const std::string folder = FreshFolder("overlap");
    ASSERT_EQ(RunCli({"restore", image, "--to", folder, "--thorough"}).ExitCode, 0);
    EXPECT_EQ(ReadFileBytes(folder + "/IMG_0003.JPG"), ReadFileBytes(image + ".d/IMG_0003.JPG"));
}

TEST(CliThoroughUsage, RefusesARepeatedOption)
{
    const std::string image = ThoroughVolumeImage("fat16_c2k");
    const std::vector<std::vector<std::string>> cases = {
        {"find", image, "--thorough", "--thorough"},
        {"restore", image, "--to", QUILLORY_TEST_WORK_DIR "/unused", "--thorough", "--thorough"},
    };
    for (const auto& args : cases) {
        const CliResult result = RunCli(args);
        EXPECT_EQ(result.ExitCode, 2) << args.front();
        EXPECT_NE(result.Err.find("[--thorough]"), std::string::npos) << result.Err;
    }
    EXPECT_FALSE(fs::exists(QUILLORY_TEST_WORK_DIR "/unused"));
}

} // namespace
