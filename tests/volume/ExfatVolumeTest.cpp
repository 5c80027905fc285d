// Real exFAT volumes made by mkfs.exfat and written through exfat-fuse: the layout agrees with
// dump.exfat, the bitmap tells deleted pictures from kept ones, and the directory parser lists
// every deleted picture under its full name with its length, first cluster and chain flag, whose
// clusters then give back its bytes.
#include "volume/ExfatChain.h"
#include "volume/ExfatDirectory.h"
#include "volume/ExfatLayout.h"

#include "VolumeTestSupport.h"
#include "support/MediaVolumes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

// Treats every cluster as free, for walks that must not depend on the bitmap, such as the root,
// which is read before the bitmap is known.
const ExfatClusterTest AnyCluster = [](std::uint64_t) { return true; };

struct ExfatImage {
    std::string Path;
    ExfatLayout Layout;
    Bytes Fat;
    Bytes Bitmap;

    // The first length bytes of the clusters of extents, in order.
    Bytes Read(const std::vector<FileExtent>& extents, std::uint64_t length) const
    {
        Bytes bytes;
        for (const FileExtent& extent : extents) {
            const std::uint64_t at = *ExfatClusterOffset(Layout, extent.FirstCluster);
            const Bytes run = ReadFileRange(Path, at, extent.Clusters * Layout.BytesPerCluster());
            bytes.insert(bytes.end(), run.begin(), run.end());
        }
        // Whole clusters of each run are read and joined before the cut to length, so passing
        // UINT64_MAX keeps every byte read.
        bytes.resize(std::min<std::uint64_t>(bytes.size(), length));
        return bytes;
    }

    bool Free(std::uint64_t cluster) const { return ExfatClusterFree(Bitmap, Layout, cluster); }
};

// Reads the boot sector, then the active FAT at (ClusterCount + 2) * 4 bytes. Bitmap stays empty
// until WalkVolume fills it.
ExfatImage Open(const std::string& volume)
{
    ExfatImage image;
    image.Path = MediaVolumePath(volume + ".img");
    const ExfatBootParse boot = ParseExfatBootSector(ReadFileRange(image.Path, 0, 512));
    EXPECT_EQ(boot.Fault, ExfatBootFault::None);
    image.Layout = boot.Layout.value_or(ExfatLayout{});
    image.Fat = ReadFileRange(image.Path, ExfatActiveFatOffset(image.Layout), ExfatFatBytesNeeded(image.Layout));
    return image;
}

// Deleted and live entries of the root and of its live subdirectories, keyed "folder/name".
struct Walk {
    std::map<std::string, ExfatFileEntry> Deleted;
    std::map<std::string, ExfatFileEntry> Live;
};

// Order matters here. The root chain is followed first with AnyCluster, since the bitmap entry
// lives in the root. The bitmap is then read and stored in image, so later Free calls work. Only
// then are the root and one level of live subdirectories parsed, which is why the image is taken
// by non-const reference.
Walk WalkVolume(ExfatImage& image)
{
    Walk walk;
    // The root is followed to its end mark without a length, capped at ClusterCount clusters.
    const ExfatClusters root = ExfatChainToEnd(image.Layout, image.Fat, image.Layout.RootCluster, image.Layout.ClusterCount, AnyCluster);
    EXPECT_TRUE(root.Complete);
    const Bytes rootBytes = image.Read(root.Extents, UINT64_MAX);
    const auto bitmap = FindAllocationBitmap(rootBytes, image.Layout);
    EXPECT_TRUE(bitmap.has_value());
    if (bitmap) {
        const ExfatClusters clusters = ExfatFileClusters(image.Layout, image.Fat, bitmap->FirstCluster, bitmap->DataLength, false, AnyCluster);
        // The bytes kept are cut to what the cluster count needs, not to the entry's full length.
        image.Bitmap = image.Read(clusters.Extents, ExfatBitmapBytesToRead(image.Layout, *bitmap));
    }

    auto add = [&](const std::string& folder, const ExfatDirectoryListing& listing) {
        for (const ExfatFileEntry& entry : listing.Deleted)
            walk.Deleted[folder + entry.Name] = entry;
        for (const ExfatFileEntry& entry : listing.Live)
            walk.Live[folder + entry.Name] = entry;
    };
    const ExfatDirectoryListing top = ParseExfatDirectory(rootBytes);
    add("", top);
    for (const ExfatFileEntry& entry : top.Live) {
        if (!entry.IsDirectory)
            continue;
        const ExfatClusters clusters = ExfatFileClusters(image.Layout, image.Fat, entry.FirstCluster, entry.DataLength, entry.NoFatChain, AnyCluster);
        EXPECT_TRUE(clusters.Complete) << entry.Name;
        // Directory bytes are cut to the entry's length, so bytes left over in the last cluster
        // are not parsed.
        add(entry.Name + "/", ParseExfatDirectory(image.Read(clusters.Extents, entry.DataLength)));
    }
    return walk;
}

std::string PathOf(const MediaPicture& picture)
{
    return picture.Folder.empty() ? picture.Name : picture.Folder + "/" + picture.Name;
}

class ExfatVolume : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        pictures_ = ReadMediaManifest(GetParam());
        // With no manifest entries there is nothing to check, so the suite is skipped with the
        // message ExfatVolumeMissing gives.
        if (pictures_.empty())
            GTEST_SKIP() << ExfatVolumeMissing(GetParam());
    }

    std::vector<MediaPicture> pictures_;
};

TEST_P(ExfatVolume, LayoutAgreesWithDumpExfat)
{
    const ExfatImage image = Open(GetParam());
    // The output is split into name and value fields; at() throws if dump.exfat printed no such
    // field.
    const auto fields = ToolFields(ShellOutput("dump.exfat " + ShellQuoted(MediaVolumePath(std::string(GetParam()) + ".img"))));
    EXPECT_EQ(std::to_string(image.Layout.VolumeLength), fields.at("Volume Length(sectors)"));
    EXPECT_EQ(std::to_string(image.Layout.FatOffset), fields.at("FAT Offset(sector offset)"));
    EXPECT_EQ(std::to_string(image.Layout.FatLength), fields.at("FAT Length(sectors)"));
    EXPECT_EQ(std::to_string(image.Layout.ClusterHeapOffset), fields.at("Cluster Heap Offset (sector offset)"));
    EXPECT_EQ(std::to_string(image.Layout.ClusterCount), fields.at("Cluster Count"));
    EXPECT_EQ(std::to_string(image.Layout.RootCluster), fields.at("Root Cluster (cluster offset)"));
    EXPECT_EQ(std::to_string(image.Layout.BytesPerSectorShift), fields.at("Sector Size Bits"));
    EXPECT_EQ(std::to_string(image.Layout.SectorsPerClusterShift), fields.at("Sector per Cluster bits"));
}

TEST_P(ExfatVolume, ListsEveryDeletedPictureUnderItsNameAndNoKeptOne)
{
    ExfatImage image = Open(GetParam());
    const Walk walk = WalkVolume(image);
    for (const MediaPicture& picture : pictures_) {
        SCOPED_TRACE(PathOf(picture));
        if (picture.State == "kept") {
            EXPECT_EQ(walk.Deleted.count(PathOf(picture)), 0u);
            ASSERT_EQ(walk.Live.count(PathOf(picture)), 1u);
            // A kept picture's first cluster must be marked in use in the bitmap.
            EXPECT_FALSE(image.Free(walk.Live.at(PathOf(picture)).FirstCluster));
            continue;
        }
        ASSERT_EQ(walk.Deleted.count(PathOf(picture)), 1u);
        const ExfatFileEntry& entry = walk.Deleted.at(PathOf(picture));
        EXPECT_EQ(entry.DataLength, picture.Size);
        EXPECT_EQ(entry.FirstCluster, picture.FirstCluster);
        // Only fragmented pictures were written with a FAT chain.
        EXPECT_EQ(entry.NoFatChain, picture.State != "fragmented");
        EXPECT_FALSE(entry.IsDirectory);
        // The overwritten picture's entry outlives its clusters, which another file holds now.
        EXPECT_EQ(image.Free(entry.FirstCluster), picture.State != "overwritten");
    }
    // Equal counts mean no deleted entry exists beyond the manifest's pictures.
    EXPECT_EQ(walk.Deleted.size(), static_cast<std::size_t>(std::count_if(pictures_.begin(), pictures_.end(),
                                                                          [](const MediaPicture& p) { return p.State != "kept"; })));
}

TEST_P(ExfatVolume, DeletedPicturesComeBackByteForByte)
{
    ExfatImage image = Open(GetParam());
    const Walk walk = WalkVolume(image);
    // The .fat file beside the image stands in for image.Fat in the fragmented case below.
    const Bytes keptFat = ReadFileBytes(MediaVolumePath(std::string(GetParam()) + ".fat"));
    // Free clusters come from the bitmap that WalkVolume filled in, so a cluster now held by
    // another file stops a run.
    const ExfatClusterTest free = [&](std::uint64_t cluster) { return image.Free(cluster); };
    for (const MediaPicture& picture : pictures_) {
        if (picture.State == "kept")
            continue;
        SCOPED_TRACE(PathOf(picture));
        const ExfatFileEntry& entry = walk.Deleted.at(PathOf(picture));
        const ExfatClusters onDisk = ExfatFileClusters(image.Layout, image.Fat, entry.FirstCluster, entry.DataLength, entry.NoFatChain, free);
        if (picture.State == "overwritten") {
            EXPECT_FALSE(onDisk.Complete);
            // Its first cluster is already in use, so not even one cluster comes back.
            EXPECT_TRUE(onDisk.Extents.empty());
            continue;
        }
        if (picture.State == "intact") {
            ASSERT_TRUE(onDisk.Complete);
            // An intact picture was written contiguously, so one run holds all of it.
            EXPECT_EQ(onDisk.Extents.size(), 1u);
            EXPECT_EQ(image.Read(onDisk.Extents, entry.DataLength), ReadFileBytes(picture.Original));
            continue;
        }
        // exfat-fuse clears a deleted file's chain: only its first cluster is left to follow.
        EXPECT_FALSE(onDisk.Complete);
        ASSERT_EQ(onDisk.Extents.size(), 1u);
        EXPECT_EQ(onDisk.Extents[0].Clusters, 1u);
        // With the chain left in the FAT, as Windows leaves it, the whole picture comes back.
        const ExfatClusters chained = ExfatFileClusters(image.Layout, keptFat, entry.FirstCluster, entry.DataLength, false, free);
        ASSERT_TRUE(chained.Complete);
        EXPECT_GT(chained.Extents.size(), 1u);
        EXPECT_EQ(image.Read(chained.Extents, entry.DataLength), ReadFileBytes(picture.Original));
    }
}

TEST_P(ExfatVolume, KeptClustersAreNeverFree)
{
    ExfatImage image = Open(GetParam());
    const Walk walk = WalkVolume(image);
    // Covers root files, folders, and the files inside each top-level folder.
    for (const auto& [name, entry] : walk.Live) {
        const ExfatClusters clusters = ExfatFileClusters(image.Layout, image.Fat, entry.FirstCluster, entry.DataLength, entry.NoFatChain, AnyCluster);
        ASSERT_TRUE(clusters.Complete) << name;
        for (const FileExtent& extent : clusters.Extents)
            for (std::uint64_t cluster = extent.FirstCluster; cluster < extent.FirstCluster + extent.Clusters; ++cluster)
                EXPECT_FALSE(image.Free(cluster)) << name << " cluster " << cluster;
    }
}

// Runs every test on each of the two named images.
INSTANTIATE_TEST_SUITE_P(Clusters, ExfatVolume, testing::Values("exfat_c4k", "exfat_c128k"));

} // namespace
