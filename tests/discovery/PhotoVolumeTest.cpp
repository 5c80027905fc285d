// End to end on real volumes made by mkfs.fat/mtools and mkntfs/ntfscp/ntfs-3g: the scan finds
// exactly the deleted JFIF, GIF and PNG pictures, and a restored find is the run's bytes (JPEG) or
// the original's pixels (GIF, PNG). The volume is never changed.
#include "ListedFinds.h"

#include "discovery/FindPreparation.h"
#include "discovery/Scans.h"
#include "recovery/WriteFind.h"
#include "support/Files.h"
#include "support/PhotoVolumes.h"
#include "support/RecordingHost.h"
#include "support/RestoreKey.h"
#include "support/Scratch.h"
#include "support/VolumeImages.h"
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
    // Skips live files and those of kind "-"; any kind other than jpg or gif goes to Png, and
    // numbers count per kind from 1.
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
    // An empty manifest means the volume was not built, and the test is skipped rather than
    // failed.
    if (files.empty())
        GTEST_SKIP() << volume << " was not built (no FUSE for ntfs-3g?)";
    const std::string image = VolumeImage(volume);
    // Taken before the scan and compared at the end, so any write to the image by the scan or the
    // restores fails the test.
    const std::uint64_t before = ImageFingerprint(image);

    const std::optional<OpenVolume> prepared = PrepareImage(image);
    ASSERT_TRUE(prepared.has_value());
    const OpenVolume& open = *prepared;
    const VolumeLayout& layout = open.Layout();
    FoundImages finds("");
    RecordingHost host(&finds);
    if (layout.FileSystemKind == FileSystemKind::Ntfs)
        NTFSFind(open, host);
    else
        FATFind(open, host);

    const auto expected = ExpectedFinds(files);
    ASSERT_EQ(expected.size(), 7u);
    std::vector<std::string> wanted;
    for (const ExpectedFind& find : expected)
        wanted.push_back(find.Section + "\t" + find.Key + "\t" + std::to_string(find.File.FirstCluster));
    // Both sides are sorted, so only the set of section, key and first-cluster lines is compared,
    // not their order.
    auto listed = ListedFinds(finds.List());
    std::sort(wanted.begin(), wanted.end());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, wanted);

    const std::string folder = FreshFolder("restored_" + volume);
    const std::size_t runBytes = static_cast<std::size_t>(FindRunBytes(layout));
    // A run is 256 clusters on NTFS and 32 otherwise; with 512-byte sectors and 8 sectors per
    // cluster on FAT that is 32 * 4096 = 131072 bytes.
    EXPECT_EQ(runBytes, (layout.FileSystemKind == FileSystemKind::Ntfs ? 256u : 32u) * layout.BytesPerSector * layout.SectorsPerCluster);
    for (const ExpectedFind& find : expected) {
        // The kind is taken back from the key's caption, such as Image 1.gif.
        const auto kind = KindOfCaption(find.Key);
        ASSERT_TRUE(kind);
        ASSERT_EQ(RestoreKey(open, finds, *kind, find.Key, folder), WriteFindResult::Written) << find.Key;
        const std::string restored = folder + "/" + find.Key;
        // A restored JPEG must be the run's raw bytes from the file's offset; GIF and PNG are
        // compared by pixels with the original picture.
        if (*kind == ImageKind::Jpg)
            EXPECT_EQ(ReadFileBytes(restored), ReadFileRange(image, find.File.Offset, runBytes)) << find.Key;
        else
            EXPECT_TRUE(SamePixels(restored, PhotoVolumeFolder() + "/pictures/" + find.File.Name)) << find.Key;
    }

    EXPECT_EQ(ImageFingerprint(image), before);
}

INSTANTIATE_TEST_SUITE_P(Volumes, PhotoVolume, testing::Values("fat16_c2k", "fat32_c4k", "fat32_c32k", "ntfs_c4k"));

} // namespace
