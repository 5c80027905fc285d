// Where preview files go, and that a restored or preview file replaces a link of its name instead
// of writing through it.
#include "imaging/FileOutput.h"
#include "recovery/PreviewFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

fs::path Fresh(const std::string& name)
{
    const fs::path folder = fs::path(QUILLORY_TEST_WORK_DIR) / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

std::string Contents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

const std::uint8_t Picture[] = {'p', 'i', 'x'};

} // namespace

TEST(PreviewFile, StaysInAPrivateTemporaryFolder)
{
    const fs::path own = Fresh("temp_own");
    fs::permissions(own, fs::perms::owner_all);
    EXPECT_EQ(PreviewFilePath(own.string() + "/", ImageKind::Gif), own.string() + "/preview.gif");
    EXPECT_EQ(PreviewFilePath(own.string(), ImageKind::Png), own.string() + "/preview.png");

    // A sticky folder everybody writes, as /tmp: a 0700 folder of the user's own inside it.
    const fs::path shared = Fresh("temp_shared");
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const std::string mine = shared.string() + "/quillory-" + std::to_string(::geteuid());
    EXPECT_EQ(PreviewFilePath(shared.string() + "/", ImageKind::Jpg), mine + "/preview.jpg");
    struct stat info {};
    ASSERT_EQ(::lstat(mine.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // A second preview reuses it, and one opened up by someone is closed again.
    ASSERT_EQ(::chmod(mine.c_str(), 0755), 0);
    EXPECT_EQ(PreviewFolder(shared.string()), mine + "/");
    ASSERT_EQ(::lstat(mine.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A link planted under that name is never taken for the folder.
    const fs::path planted = Fresh("temp_planted");
    ASSERT_EQ(::chmod(planted.c_str(), 01777), 0);
    const fs::path elsewhere = Fresh("temp_elsewhere");
    fs::create_directory_symlink(elsewhere, planted / ("quillory-" + std::to_string(::geteuid())));
    EXPECT_EQ(PreviewFolder(planted.string()), "");
    EXPECT_EQ(PreviewFilePath(planted.string(), ImageKind::Jpg), "");
}

TEST(PreviewFile, WritingReplacesALinkNeverItsTarget)
{
    const fs::path folder = Fresh("replace_link");
    const fs::path target = folder / "target.txt";
    std::ofstream(target) << "keep me";
    fs::create_symlink(target, folder / "preview.jpg");

    ASSERT_TRUE(WriteWholeFile((folder / "preview.jpg").string(), Picture));
    EXPECT_EQ(Contents(target), "keep me");
    EXPECT_FALSE(fs::is_symlink(folder / "preview.jpg"));
    EXPECT_EQ(Contents(folder / "preview.jpg"), "pix");

    // A folder of that name is left alone and the write fails; a longer file is cut to the picture.
    fs::create_directory(folder / "Image 1.gif");
    EXPECT_FALSE(WriteWholeFile((folder / "Image 1.gif").string(), Picture));
    EXPECT_TRUE(fs::is_directory(folder / "Image 1.gif"));
    std::ofstream(folder / "Image 2.png") << "a much longer older file";
    ASSERT_TRUE(WriteWholeFile((folder / "Image 2.png").string(), Picture));
    EXPECT_EQ(Contents(folder / "Image 2.png"), "pix");
}
