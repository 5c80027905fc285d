// End to end on real volumes made by mkfs.fat/mtools and mkntfs/ntfscp/ntfs-3g: the scan finds
// exactly the deleted JFIF, GIF and PNG pictures, and a restored find is the run's bytes (JPEG) or
// the original's pixels (GIF, PNG). The volume is never changed.
#include "TestSupport.h"

#include "discovery/FindPreparation.h"
#include "discovery/Scans.h"
#include "recovery/WriteFind.h"
#include "volume/Unit0.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

namespace {

struct ExpectedFind {
    std::string Section, Key;
    VolumeFile File;
};

// The deleted pictures in cluster order, numbered per kind as the scan meets them.
std::vector<ExpectedFind> ExpectedFinds(const std::vector<VolumeFile>& files)
{
    std::vector<ExpectedFind> finds;
    std::map<std::string, int> numbers;
    for (const VolumeFile& file : files) {
        if (!file.Deleted || file.Kind == "-")
            continue;
        const std::string section = file.Kind == "jpg" ? "Jpg" : file.Kind == "gif" ? "Gif" : "Png";
        finds.push_back({section, "Image " + std::to_string(++numbers[file.Kind]) + "." + file.Kind, file});
    }
    return finds;
}

class PhotoVolume : public testing::TestWithParam<const char*> {};

TEST_P(PhotoVolume, FindsExactlyTheDeletedPicturesAndRestoresThem)
{
    const std::string volume = GetParam();
    const auto files = ReadManifest(volume);
    if (files.empty())
        GTEST_SKIP() << volume << " was not built (no FUSE for ntfs-3g?)";
    const std::string image = VolumeImage(volume);
    const std::uint64_t before = ImageFingerprint(image);

    ASSERT_EQ(PrepareFind(image), FindPreparation::Ready);
    FoundImages finds("");
    RecordingHost host(&finds);
    if (Geometry.FileSystemKind == FileSystemKind::Ntfs)
        NTFSFind(host);
    else
        FATFind(host);

    const auto expected = ExpectedFinds(files);
    ASSERT_EQ(expected.size(), 7u);
    std::vector<std::string> wanted;
    for (const ExpectedFind& find : expected)
        wanted.push_back(find.Section + "\t" + find.Key + "\t" + std::to_string(find.File.FirstCluster));
    auto listed = ListedFinds(finds.List());
    std::sort(wanted.begin(), wanted.end());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, wanted);

    const std::string folder = FreshFolder("restored_" + volume);
    const std::size_t runBytes = static_cast<std::size_t>(FindRunBytes());
    EXPECT_EQ(runBytes, (Geometry.FileSystemKind == FileSystemKind::Ntfs ? 256u : 32u) * Geometry.BytesPerSector * Geometry.SectorsPerCluster);
    WriteFindWork work;
    for (const ExpectedFind& find : expected) {
        const auto kind = KindOfCaption(find.Key);
        ASSERT_TRUE(kind);
        ASSERT_EQ(RestoreFind(finds, *kind, find.Key, folder, work), WriteFindResult::Written) << find.Key;
        const std::string restored = folder + "/" + find.Key;
        if (*kind == ImageKind::Jpg)
            EXPECT_EQ(ReadFileBytes(restored), ReadImageBytes(image, find.File.Offset, runBytes)) << find.Key;
        else
            EXPECT_TRUE(SamePixels(restored, PhotoVolumeFolder() + "/pictures/" + find.File.Name)) << find.Key;
    }

    EXPECT_EQ(ImageFingerprint(image), before);
}

INSTANTIATE_TEST_SUITE_P(Volumes, PhotoVolume, testing::Values("fat16_c2k", "fat32_c4k", "fat32_c32k", "ntfs_c4k"));

TEST(RestoreFind, SkipsWhatIsNotAFindAndTellsWriteFailures)
{
    const std::string volume = "fat32_c4k";
    const auto files = ReadManifest(volume);
    ASSERT_FALSE(files.empty());
    ASSERT_EQ(PrepareFind(VolumeImage(volume)), FindPreparation::Ready);
    FoundImages finds("");
    RecordingHost host(&finds);
    FATFind(host);
    const std::string folder = FreshFolder("restore_results");
    WriteFindWork work;

    EXPECT_EQ(RestoreFind(finds, ImageKind::Jpg, "Image 9.jpg", folder, work), WriteFindResult::Skipped);
    EXPECT_EQ(RestoreFind(finds, ImageKind::Gif, "Image 1.jpg", folder, work), WriteFindResult::Skipped);
    // A cluster of random data decodes as nothing.
    const auto separator = std::find_if(files.begin(), files.end(), [](const VolumeFile& f) { return f.Name == "SEP0.BIN"; });
    ASSERT_NE(separator, files.end());
    for (ImageKind kind : AllImageKinds)
        EXPECT_EQ(WriteFindFile(finds.Pictures(), kind, separator->FirstCluster, folder + "/x", work), WriteFindResult::Skipped);
    EXPECT_EQ(WriteFindFile(finds.Pictures(), ImageKind::Jpg, 0, folder + "/x", work), WriteFindResult::Skipped);
    EXPECT_FALSE(std::filesystem::exists(folder + "/x"));

    // A name taken by a folder, and a folder that does not exist: decoded but not written.
    std::filesystem::create_directory(folder + "/Image 1.gif");
    EXPECT_EQ(RestoreFind(finds, ImageKind::Gif, "Image 1.gif", folder, work), WriteFindResult::WriteFailed);
    EXPECT_EQ(RestoreFind(finds, ImageKind::Png, "Image 1.png", folder + "/missing", work), WriteFindResult::WriteFailed);
    // An existing file is replaced.
    WriteFileBytes(folder + "/Image 2.jpg", {1, 2, 3});
    EXPECT_EQ(RestoreFind(finds, ImageKind::Jpg, "Image 2.jpg", folder, work), WriteFindResult::Written);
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
