// The restore folder made before a restore, and the tally both front ends report from.
#include "recovery/RestoreTally.h"
#include "support/Files.h"
#include "support/Scratch.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

// Each case runs against one shared base folder, so a case that should fail must leave its path's
// type exactly as it found it, or a later assertion in the loop would see the leftover.
TEST(CreateRestoreFolder, MakesOnlyTheLastLevelAndOnlyAFolder)
{
    const fs::path base = FreshFolder("folders");
    fs::create_directory(base / "existing");
    WriteFileText(base / "file", "kept");
    // The folder link points at a directory that exists, so is_directory follows it and the call
    // is expected to succeed; the dangling link points at a path that is never created.
    fs::create_directory_symlink(base / "existing", base / "link to folder");
    fs::create_symlink(base / "nowhere", base / "dangling link");

    const struct {
        const char* Path;
        bool Made;
    } cases[] = {
        {"new", true},
        {"existing", true},
        {"link to folder", true},
        {"missing/new", false},
        {"file", false},
        {"dangling link", false},   // the name is taken, if only by a link to nothing
    };
    for (const auto& c : cases) {
        const fs::path path = base / c.Path;
        // symlink_status does not follow links, so a dangling link reads as a symlink rather than
        // as not_found, and a failed call is checked to leave exactly that type behind.
        const fs::file_type was = fs::symlink_status(path).type();
        EXPECT_EQ(CreateRestoreFolder(path.string()), c.Made) << c.Path;
        if (c.Made)
            EXPECT_TRUE(fs::is_directory(path)) << c.Path;
        else
            EXPECT_EQ(fs::symlink_status(path).type(), was) << c.Path;
    }
    // Neither the parent of "missing/new" nor the dangling link's target may be created as a side
    // effect.
    EXPECT_FALSE(fs::exists(base / "missing"));
    EXPECT_FALSE(fs::exists(base / "nowhere"));
    EXPECT_EQ(ReadFileText(base / "file"), "kept");
}

TEST(RestoreTally, CountsEachResultUnderItsOwnHeading)
{
    RestoreTally tally;
    // Six results go in: three Written, two Skipped, one WriteFailed, in mixed order, so each
    // field must count only its own result.
    for (WriteFindResult result : {WriteFindResult::Written, WriteFindResult::Skipped, WriteFindResult::WriteFailed,
                                   WriteFindResult::Written, WriteFindResult::Skipped, WriteFindResult::Written})
        tally.Count(result);
    EXPECT_EQ(tally.Restored, 3);
    EXPECT_EQ(tally.Skipped, 2);
    EXPECT_EQ(tally.NotWritten, 1);
}
