// quillory-cli find and restore --thorough on FAT32 volumes whose deleted photos carry no restart
// markers and lie in fragments between other photos' coded data (make_spliced_volumes.py): the
// codes of the wrong data decode on without a fault, so only the picture itself tells the true
// splice. Each photo written in turns comes back whole; nothing is called complete that is not
// the photo byte for byte; the photo whose second half another photo's data replaced never is.
#include "support/Commands.h"
#include "support/Files.h"
#include "support/PhotoVolumes.h"
#include "support/Scratch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace {

const std::string& SplicedVolumeFolder()
{
    static const std::string folder = [] {
        const std::string out = (SharedWorkDir() / "spliced_volumes").string();
        const std::string command = std::string(QUILLORY_FIXTURE_DIR) + "/make_spliced_volumes.sh '" + out + "'";
        if (std::system(command.c_str()) != 0)
            ADD_FAILURE() << "could not build the spliced volumes: " << command;
        return out;
    }();
    return folder;
}

class CliSplicedPhotos : public testing::TestWithParam<const char*> {};

TEST_P(CliSplicedPhotos, PhotosWrittenInTurnsComeBackWholeAndNothingWrongIsComplete)
{
    const std::string volume = GetParam();
    const std::string folder = SplicedVolumeFolder();
    const std::string image = folder + "/" + volume + ".img";
    const std::uint64_t fingerprint = ImageFingerprint(image);
    const CliResult found = RunCli({"find", image, "--thorough", "--jobs", "1"});
    ASSERT_EQ(found.ExitCode, 0) << found.Err;
    // The named files graded on threads: the same finds, the fragments' clusters taken alike.
    EXPECT_EQ(RunCli({"find", image, "--thorough", "--jobs", "3"}).Out, found.Out);
    const std::string restored = FreshFolder(volume);
    const CliResult restore = RunCli({"restore", image, "--to", restored, "--thorough"});
    ASSERT_EQ(restore.ExitCode, 0) << restore.Err;

    std::map<std::string, std::vector<std::string>> byName;
    std::vector<std::vector<std::string>> lines = TabColumns(found.Out);
    for (const auto& line : lines) {
        ASSERT_EQ(line.size(), 7u) << found.Out;
        if (!line[6].empty())
            byName[line[6]] = line;
    }
    std::vector<Bytes> files;
    for (const auto& entry : fs::directory_iterator(restored))
        files.push_back(ReadFileBytes(entry.path()));
    const auto restoredWhole = [&](const Bytes& original) {
        return std::find(files.begin(), files.end(), original) != files.end();
    };

    std::vector<Bytes> photos;
    std::ifstream manifest(folder + "/" + volume + ".tsv");
    std::string row;
    int alternating = 0;
    while (std::getline(manifest, row)) {
        std::istringstream fields(row);
        std::string name, kind, state;
        std::getline(fields, name, '\t');
        std::getline(fields, kind, '\t');
        std::getline(fields, state, '\t');
        SCOPED_TRACE(volume + ": " + name + " (" + state + ")");
        const auto line = byName.find(name);
        if (state == "live") {
            EXPECT_EQ(line, byName.end());
            continue;
        }
        if (state == "overwritten") {
            EXPECT_TRUE(line == byName.end() || line->second[5] == "damaged") << found.Out;
            continue;
        }
        ++alternating;
        const Bytes original = ReadFileBytes(folder + "/files/" + name);
        photos.push_back(original);
        EXPECT_TRUE(restoredWhole(original)) << found.Out;
        if (line != byName.end()) {
            EXPECT_EQ(line->second[5], "complete");
            EXPECT_EQ(ReadFileBytes(restored + "/" + name), original);
        }
    }
    EXPECT_EQ(alternating, 5);
    // Whatever is called complete, under a name or none, is one of the photos byte for byte.
    int complete = 0;
    for (const auto& line : lines)
        complete += line[5] == "complete" ? 1 : 0;
    int whole = 0;
    for (const Bytes& file : files)
        whole += std::find(photos.begin(), photos.end(), file) != photos.end() ? 1 : 0;
    EXPECT_EQ(complete, whole) << found.Out;
    EXPECT_EQ(ImageFingerprint(image), fingerprint);
}

INSTANTIATE_TEST_SUITE_P(Fat32, CliSplicedPhotos, testing::Values("fat32_c4k_splice", "fat32_c32k_splice"));

} // namespace
