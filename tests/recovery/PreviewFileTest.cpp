// Where preview files go, and that a restored or preview file replaces a link of its name instead
// of writing through it.
#include "imaging/FileOutput.h"
#include "recovery/PreviewFile.h"
#include "settings/RegUnit.h"
#include "support/Commands.h"
#include "support/Scratch.h"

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

    // A hard link of the name: the name gets a file of its own, the other link keeps its bytes.
    std::ofstream(folder / "other.txt") << "shared inode";
    fs::create_hard_link(folder / "other.txt", folder / "Image 3.jpg");
    ASSERT_TRUE(WriteWholeFile((folder / "Image 3.jpg").string(), Picture));
    EXPECT_EQ(Contents(folder / "other.txt"), "shared inode");
    EXPECT_EQ(Contents(folder / "Image 3.jpg"), "pix");

    // Nothing but the written names is left behind, and a failed write leaves the name as it was.
    EXPECT_FALSE(WriteWholeFile((folder / "missing" / "Image 4.jpg").string(), Picture));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder))
        ++entries;
    EXPECT_EQ(entries, 6u);
}

// With none of TEMP, TMP and TMPDIR the temporary folder is /tmp, which everybody writes: the
// previews go into the user's private folder there.
TEST(PreviewFile, WithoutTemporaryVariablesAPrivateFolderInTmp)
{
    for (const char* name : {"TEMP", "TMP", "TMPDIR"})
        ::unsetenv(name);
    InitProgramFolders();
    ASSERT_EQ(TempFolder, "/tmp/");
    const std::string mine = "/tmp/quillory-" + std::to_string(::geteuid());
    EXPECT_EQ(PreviewFilePath(TempFolder, ImageKind::Png), mine + "/preview.png");
    struct stat info {};
    ASSERT_EQ(::lstat(mine.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(info.st_uid, ::geteuid());
}

// Root previews in a shared temporary folder where the user nobody was first: whatever nobody
// put at the private folder's name (a link, a file, a folder of nobody's own), no preview path is
// given there. A folder everybody writes without the sticky bit gives none either.
TEST(PreviewFile, SharedTemporaryFolderWithAnotherUsersPlants)
{
    if (!CanActAsAnotherUser())
        GTEST_SKIP() << "needs root and setpriv";
    const std::string shared = ReachableFolder("shared_temp");
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const std::string target = ReachableFolder("root_only");
    const std::string mine = PrivatePreviewFolder(shared);
    ASSERT_EQ(mine, shared + "/quillory-0");

    const struct {
        const char* Name;
        std::string Plant;
    } plants[] = {
        {"link to root's folder", "ln -s " + ShellQuoted(target) + " " + ShellQuoted(mine)},
        {"file", "echo nobody > " + ShellQuoted(mine)},
        {"folder of nobody's", "mkdir -m 0777 " + ShellQuoted(mine)},
        {"closed folder of nobody's", "mkdir -m 0700 " + ShellQuoted(mine)},
    };
    for (const auto& plant : plants) {
        fs::remove_all(mine);
        ASSERT_EQ(RunCommand(AsAnotherUser(plant.Plant)).ExitCode, 0) << plant.Name;
        const fs::file_type planted = fs::symlink_status(mine).type();
        EXPECT_EQ(PreviewFolder(shared), "") << plant.Name;
        EXPECT_EQ(PreviewFilePath(shared, ImageKind::Jpg), "") << plant.Name;
        EXPECT_EQ(fs::symlink_status(mine).type(), planted) << plant.Name;
    }
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0755u) << "the link's target was changed";

    // Nothing planted: root's own closed folder, which nobody cannot write into.
    fs::remove_all(mine);
    EXPECT_EQ(PreviewFolder(shared), mine + "/");
    EXPECT_NE(RunCommand(AsAnotherUser("touch " + ShellQuoted(mine + "/preview.jpg") + " 2>/dev/null")).ExitCode, 0);
    EXPECT_FALSE(fs::exists(mine + "/preview.jpg"));

    const std::string open = ReachableFolder("open_temp");
    ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
    EXPECT_EQ(PreviewFolder(open), "");
}
