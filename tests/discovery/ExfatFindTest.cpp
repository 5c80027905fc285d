// The default Find on exFAT volumes made by mkfs.exfat and written through exfat-fuse: it reads
// exactly what the FAT scan reads over a FAT copy that says what the allocation bitmap says,
// offers deleted pictures only, and a restored find is the fixed FAT run (JPEG) or the original's
// pixels (GIF, PNG). The volume is never changed.
#include "ListedFinds.h"

#include "discovery/FoundImages.h"
#include "discovery/Scans.h"
#include "recovery/WriteFind.h"
#include "support/Files.h"
#include "support/MediaVolumes.h"
#include "support/PhotoVolumes.h"
#include "support/RecordingHost.h"
#include "support/RestoreKey.h"
#include "support/Scratch.h"
#include "support/VolumeImages.h"
#include "volume/Unit0.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

// The same volume seen as FAT32: data region at the cluster heap, an entry in use wherever the
// allocation bitmap does not say free (every number it does not cover, too).
std::shared_ptr<const VolumeLayout> FatView(const VolumeLayout& exfat)
{
    auto fat = std::make_shared<VolumeLayout>();
    fat->FileSystemKind = FileSystemKind::Fat32;
    fat->BytesPerSector = exfat.BytesPerSector;
    fat->SectorsPerCluster = exfat.SectorsPerCluster;
    fat->TotalSectors = exfat.TotalSectors;
    fat->TotalClusters = exfat.TotalClusters;
    fat->FatRegionEnd = static_cast<std::int32_t>(exfat.Exfat.ClusterHeapOffset);
    const std::uint64_t entries = std::uint64_t{exfat.TotalClusters} + 64;
    fat->FatImage.assign(entries * 4, 0);
    for (std::uint64_t cluster = 0; cluster < entries; ++cluster)
        if (!exfat.ExfatClusterIsFree(cluster))
            fat->FatImage[cluster * 4] = 0xFF;
    fat->FatBytes = static_cast<std::int32_t>(fat->FatImage.size());
    return fat;
}

class ExfatFind : public ExfatVolumeTest {};

TEST_P(ExfatFind, ReadsWhatTheFatScanReadsOverTheSameFreeClusters)
{
    const std::optional<OpenVolume> volume = PrepareImage(image_);
    ASSERT_TRUE(volume.has_value());
    ASSERT_EQ(volume->Layout().FileSystemKind, FileSystemKind::Exfat);
    RecordingHost exfat;
    ExFATFind(*volume, exfat);

    const OpenVolume asFat(VolumeSource::Open(image_), FatView(volume->Layout()));
    RecordingHost fat;
    FATFind(asFat, fat);

    ASSERT_FALSE(exfat.Offers.empty());
    ASSERT_EQ(exfat.Offers.size(), fat.Offers.size());
    for (std::size_t i = 0; i < fat.Offers.size(); ++i) {
        EXPECT_EQ(exfat.Offers[i].Cluster, fat.Offers[i].Cluster);
        EXPECT_EQ(exfat.Offers[i].Kinds, fat.Offers[i].Kinds);
        EXPECT_EQ(exfat.Offers[i].Bytes, fat.Offers[i].Bytes);
        EXPECT_EQ(exfat.Offers[i].Head, fat.Offers[i].Head);
    }
    EXPECT_EQ(exfat.Pumps, fat.Pumps);
    EXPECT_EQ(exfat.GaugeAdvances, fat.GaugeAdvances);
}

TEST_P(ExfatFind, OffersOnlyDeletedPicturesAndRestoresThem)
{
    const std::uint64_t before = ImageFingerprint(image_);
    const std::optional<OpenVolume> volume = PrepareImage(image_);
    ASSERT_TRUE(volume.has_value());
    FoundImages finds("");
    RecordingHost host(&finds);
    ExFATFind(*volume, host);

    std::map<std::uint64_t, const MediaPicture*> deletedAt;
    for (const MediaPicture& picture : pictures_)
        if (picture.State == "intact" || picture.State == "fragmented")
            deletedAt[picture.FirstCluster] = &picture;
    // The first deleted picture on the volume begins a free run, so it is always found.
    ASSERT_FALSE(deletedAt.empty());
    ASSERT_FALSE(host.Offers.empty());
    EXPECT_EQ(static_cast<std::uint64_t>(host.Offers.front().Cluster), deletedAt.begin()->first);

    const std::string folder = FreshFolder(std::string("restored_") + GetParam());
    const auto runBytes = static_cast<std::uint64_t>(FindRunBytes(volume->Layout()));
    EXPECT_EQ(runBytes, 32u * volume->Layout().ClusterBytes());
    int checked = 0;
    for (const std::string& line : ListedFinds(finds.List())) {
        SCOPED_TRACE(line);
        const std::string key = line.substr(line.find('\t') + 1, line.rfind('\t') - line.find('\t') - 1);
        const std::uint64_t cluster = std::stoull(line.substr(line.rfind('\t') + 1));
        // Kept and overwritten pictures lie in clusters in use: never offered.
        ASSERT_TRUE(deletedAt.contains(cluster));
        const MediaPicture& picture = *deletedAt[cluster];
        const auto kind = KindOfCaption(key);
        ASSERT_TRUE(kind);
        ASSERT_EQ(RestoreKey(*volume, finds, *kind, key, folder), WriteFindResult::Written);
        const std::string restored = folder + "/" + key;
        if (*kind == ImageKind::Jpg) {
            const std::uint64_t offset = volume->Layout().ExfatClusterToSector(cluster) * volume->Layout().BytesPerSector;
            const Bytes bytes = ReadFileBytes(restored);
            EXPECT_EQ(bytes, ReadFileRange(image_, offset, runBytes));
            // A picture within the run comes back whole at its start.
            if (picture.State == "intact" && picture.Size <= bytes.size())
                EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(picture.Size)), ReadFileBytes(picture.Original));
        } else {
            EXPECT_TRUE(SamePixels(restored, picture.Original));
        }
        ++checked;
    }
    EXPECT_GE(checked, 3);
    EXPECT_EQ(ImageFingerprint(image_), before);
}

INSTANTIATE_TEST_SUITE_P(Clusters, ExfatFind, testing::Values("exfat_c4k", "exfat_c128k"));

} // namespace
