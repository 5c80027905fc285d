// Writing a find from a scanned photo volume: what is skipped, what cannot be written, which keys
// are written at all, and that WriteFind itself chooses between a find's exact bytes and the run
// its picture class takes.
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

constexpr const char* Volume = "fat32_c4k";

// The photo volume, prepared and scanned.
struct ScannedVolume {
    std::optional<OpenVolume> Open = PrepareImage(VolumeImage(Volume));
    FoundImages Finds{""};

    ScannedVolume()
    {
        if (!Open)
            return;
        RecordingHost host(&Finds);
        FATFind(*Open, host);
    }

    const FoundEntry& Entry(ImageKind kind, const std::string& key) const
    {
        const FoundEntry* entry = Finds.List().FindEntry(SectionName(kind), key);
        EXPECT_NE(entry, nullptr) << key;
        static const FoundEntry none;
        return entry ? *entry : none;
    }

    WriteFindResult Write(ImageKind kind, const FoundEntry& entry, FindTarget& target)
    {
        return WriteFind(*Open, Finds.Pictures(), kind, entry, target, work);
    }

    WriteFindWork work;
};

TEST(RestoreFind, SkipsWhatIsNotAFindAndTellsWriteFailures)
{
    const auto files = ReadManifest(Volume);
    ASSERT_FALSE(files.empty());
    ScannedVolume scanned;
    ASSERT_TRUE(scanned.Open.has_value());
    const std::string folder = FreshFolder("restore_results");
    FindTarget target = FindTarget::IntoFolder(folder);

    EXPECT_EQ(scanned.Write(ImageKind::Jpg, FoundEntry{"Image 9.jpg", "0", nullptr}, target), WriteFindResult::Skipped);
    EXPECT_EQ(scanned.Write(ImageKind::Jpg, FoundEntry{"Image 9.jpg", "x", nullptr}, target), WriteFindResult::Skipped);
    // A JPEG written as a GIF: the GIF class takes none of it.
    EXPECT_EQ(scanned.Write(ImageKind::Gif, scanned.Entry(ImageKind::Jpg, "Image 1.jpg"), target), WriteFindResult::Skipped);
    // A cluster of random data decodes as nothing.
    const auto separator = std::find_if(files.begin(), files.end(), [](const VolumeFile& f) { return f.Name == "SEP0.BIN"; });
    ASSERT_NE(separator, files.end());
    for (ImageKind kind : AllImageKinds)
        EXPECT_EQ(WriteFindFile(*scanned.Open, scanned.Finds.Pictures(), kind, separator->FirstCluster, folder + "/x", scanned.work),
                  WriteFindResult::Skipped);
    EXPECT_EQ(WriteFindFile(*scanned.Open, scanned.Finds.Pictures(), ImageKind::Jpg, 0, folder + "/x", scanned.work),
              WriteFindResult::Skipped);
    EXPECT_FALSE(std::filesystem::exists(folder + "/x"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/Image 9.jpg"));

    // A name taken by a folder, and a folder that does not exist: decoded but not written.
    std::filesystem::create_directory(folder + "/Image 1.gif");
    EXPECT_EQ(scanned.Write(ImageKind::Gif, scanned.Entry(ImageKind::Gif, "Image 1.gif"), target), WriteFindResult::WriteFailed);
    FindTarget missing = FindTarget::IntoFolder(folder + "/missing");
    EXPECT_EQ(scanned.Write(ImageKind::Png, scanned.Entry(ImageKind::Png, "Image 1.png"), missing), WriteFindResult::WriteFailed);
    // An existing file is replaced.
    WriteFileBytes(folder + "/Image 2.jpg", {1, 2, 3});
    EXPECT_EQ(scanned.Write(ImageKind::Jpg, scanned.Entry(ImageKind::Jpg, "Image 2.jpg"), target), WriteFindResult::Written);
    EXPECT_EQ(ReadFileBytes(folder + "/Image 2.jpg").size(), 32u * 4096u);
}

// A key names the file it is restored to: one that could leave the folder, or name none, is no
// find, however good its cluster.
TEST(RestoreFind, OnlyPlainFileNamesAreWritten)
{
    const auto files = ReadManifest(Volume);
    ASSERT_FALSE(files.empty());
    ScannedVolume scanned;
    ASSERT_TRUE(scanned.Open.has_value());
    const std::string cluster = std::to_string(FirstDeleted(files, "jpg").FirstCluster);
    const std::string folder = FreshFolder("plain_names") + "/inner";
    std::filesystem::create_directory(folder);
    FindTarget target = FindTarget::IntoFolder(folder);
    const std::string keys[] = {"../Image 1.jpg", "a/b.jpg", ".", "..", "", std::string("Image\0 2.jpg", 12)};
    for (const std::string& key : keys)
        EXPECT_EQ(scanned.Write(ImageKind::Jpg, FoundEntry{key, cluster, nullptr}, target), WriteFindResult::Skipped) << key;
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    EXPECT_FALSE(std::filesystem::exists(folder + "/../Image 1.jpg"));
    EXPECT_EQ(scanned.Write(ImageKind::Jpg, FoundEntry{"Image 1.jpg", "+" + cluster, nullptr}, target), WriteFindResult::Written);
    EXPECT_EQ(KindOfCaption("Image 3.png"), ImageKind::Png);
    EXPECT_EQ(KindOfCaption("Image 3.PNG"), std::nullopt);
}

// One find, once with what a thorough scan knows of it and once without: the first is written as
// exactly the picture under its own name, the second as the default run under its key.
TEST(RestoreFind, WriteFindChoosesExactBytesOrThePictureClass)
{
    const auto files = ReadManifest(Volume);
    ASSERT_FALSE(files.empty());
    ScannedVolume scanned;
    ASSERT_TRUE(scanned.Open.has_value());
    const VolumeFile& jpeg = FirstDeleted(files, "jpg");
    const std::string key = "Image 1.jpg";
    const FoundEntry& plain = scanned.Entry(ImageKind::Jpg, key);
    ASSERT_EQ(FoundValueNumber(plain.Value), jpeg.FirstCluster);
    auto record = std::make_shared<ThoroughRecord>();
    record->FirstCluster = static_cast<std::uint64_t>(jpeg.FirstCluster);
    record->Length = jpeg.Size;
    record->OriginalName = jpeg.Name;
    record->Extents = {{record->FirstCluster, (jpeg.Size + 4095) / 4096}};
    const FoundEntry exact{key, plain.Value, record};

    const std::string folder = FreshFolder("chosen");
    FindTarget target = FindTarget::IntoFolder(folder);
    ASSERT_EQ(scanned.Write(ImageKind::Jpg, plain, target), WriteFindResult::Written);
    ASSERT_EQ(scanned.Write(ImageKind::Jpg, exact, target), WriteFindResult::Written);
    const std::string image = VolumeImage(Volume);
    EXPECT_EQ(ReadFileBytes(folder + "/" + key),
              ReadFileRange(image, jpeg.Offset, static_cast<std::size_t>(FindRunBytes(scanned.Open->Layout()))));
    EXPECT_EQ(ReadFileBytes(folder + "/" + jpeg.Name), ReadFileBytes(PhotoVolumeFolder() + "/pictures/" + jpeg.Name));

    // The same choice for the preview file.
    for (const FoundEntry* entry : {&plain, &exact}) {
        FindTarget preview = FindTarget::ToFile(folder + "/preview.jpg");
        ASSERT_EQ(scanned.Write(ImageKind::Jpg, *entry, preview), WriteFindResult::Written);
        EXPECT_EQ(ReadFileBytes(folder + "/preview.jpg"), ReadFileBytes(folder + "/" + FindCaption(*entry)));
    }
}

} // namespace
