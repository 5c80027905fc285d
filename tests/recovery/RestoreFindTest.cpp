// Restoring a find from a scanned photo volume: what is skipped, what cannot be written, and
// which captions are looked up at all.
#include "discovery/FindPreparation.h"
#include "discovery/Scans.h"
#include "recovery/WriteFind.h"
#include "support/Files.h"
#include "support/PhotoVolumes.h"
#include "support/RecordingHost.h"
#include "support/Scratch.h"
#include "support/VolumeImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

TEST(RestoreFind, SkipsWhatIsNotAFindAndTellsWriteFailures)
{
    const std::string volume = "fat32_c4k";
    const auto files = ReadManifest(volume);
    ASSERT_FALSE(files.empty());
    const std::optional<OpenVolume> open = PrepareImage(VolumeImage(volume));
    ASSERT_TRUE(open.has_value());
    FoundImages finds("");
    RecordingHost host(&finds);
    FATFind(*open, host);
    const std::string folder = FreshFolder("restore_results");
    WriteFindWork work;

    EXPECT_EQ(RestoreFind(*open, finds, ImageKind::Jpg, "Image 9.jpg", folder, work), WriteFindResult::Skipped);
    EXPECT_EQ(RestoreFind(*open, finds, ImageKind::Gif, "Image 1.jpg", folder, work), WriteFindResult::Skipped);
    // A cluster of random data decodes as nothing.
    const auto separator = std::find_if(files.begin(), files.end(), [](const VolumeFile& f) { return f.Name == "SEP0.BIN"; });
    ASSERT_NE(separator, files.end());
    for (ImageKind kind : AllImageKinds)
        EXPECT_EQ(WriteFindFile(*open, finds.Pictures(), kind, separator->FirstCluster, folder + "/x", work), WriteFindResult::Skipped);
    EXPECT_EQ(WriteFindFile(*open, finds.Pictures(), ImageKind::Jpg, 0, folder + "/x", work), WriteFindResult::Skipped);
    EXPECT_FALSE(std::filesystem::exists(folder + "/x"));

    // A name taken by a folder, and a folder that does not exist: decoded but not written.
    std::filesystem::create_directory(folder + "/Image 1.gif");
    EXPECT_EQ(RestoreFind(*open, finds, ImageKind::Gif, "Image 1.gif", folder, work), WriteFindResult::WriteFailed);
    EXPECT_EQ(RestoreFind(*open, finds, ImageKind::Png, "Image 1.png", folder + "/missing", work), WriteFindResult::WriteFailed);
    // An existing file is replaced.
    WriteFileBytes(folder + "/Image 2.jpg", {1, 2, 3});
    EXPECT_EQ(RestoreFind(*open, finds, ImageKind::Jpg, "Image 2.jpg", folder, work), WriteFindResult::Written);
    EXPECT_EQ(ReadFileBytes(folder + "/Image 2.jpg").size(), 32u * 4096u);
}

TEST(RestoreFind, OnlyPlainFileNamesAreLookedUp)
{
    FoundList list;
    for (const char* key : {"../Image 1.jpg", "a/b.jpg", ".", "..", "", "Image 1.jpg"})
        list.Append("Jpg", key, "5000");
    list.Append("Jpg", std::string("Image\0 2.jpg", 12), "5000");
    EXPECT_EQ(LookUpFind(list, ImageKind::Jpg, "Image 1.jpg"), 5000);
    for (std::string_view caption : {"../Image 1.jpg", "a/b.jpg", ".", "..", ""})
        EXPECT_EQ(LookUpFind(list, ImageKind::Jpg, caption), 0) << caption;
    EXPECT_EQ(LookUpFind(list, ImageKind::Jpg, std::string_view("Image\0 2.jpg", 12)), 0);
    EXPECT_EQ(KindOfCaption("Image 3.png"), ImageKind::Png);
    EXPECT_EQ(KindOfCaption("Image 3.PNG"), std::nullopt);
}

} // namespace
