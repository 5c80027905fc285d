// The drive list may be rebuilt while finds are shown (a device came or went), and a window keeps
// the layout of its last Find to pair it with a fresh descriptor for each Restore. Neither may
// make a Restore read another device, and two open volumes never read each other.
#include "discovery/FindPreparation.h"
#include "discovery/FindRun.h"
#include "recovery/WriteFind.h"
#include "support/FakeSysfs.h"
#include "support/PhotoVolumes.h"
#include "support/RecordingHost.h"
#include "support/RestoreKey.h"
#include "support/Scratch.h"
#include "support/VolumeImages.h"
#include "volume/DriveEntries.h"
#include "volume/Unit0.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(DriveListRefresh, RestoreStillReadsTheScannedVolume)
{
    const std::string scanned = VolumeImage("fat32_c4k");
    const std::string other = VolumeImage("fat16_c2k");
    const auto files = ReadManifest("fat32_c4k");
    ASSERT_FALSE(files.empty());
    const VolumeFile& firstJpeg = FirstDeleted(files, "jpg");

    std::shared_ptr<const VolumeLayout> layout;
    FoundImages finds("");
    Bytes original;
    {
        const std::optional<OpenVolume> volume = PrepareImage(scanned);
        ASSERT_TRUE(volume.has_value());
        RecordingHost host(&finds);
        RunPreparedFind(*volume, host);
        original = ReadFileRange(scanned, firstJpeg.Offset, static_cast<std::size_t>(FindRunBytes(volume->Layout())));
        const std::string before = FreshFolder("before");
        ASSERT_EQ(RestoreKey(*volume, finds, ImageKind::Jpg, "Image 1.jpg", before), WriteFindResult::Written);
        EXPECT_EQ(ReadFileBytes(before + "/Image 1.jpg"), original);
        // As the window keeps it after the Find: the layout, while the descriptor is closed.
        layout = volume->SharedLayout();
    }

    // Devices are classified in name order, so the other volume is the last one looked at.
    FakeSysfs system;
    system.Disk("pci0000:00/usb1/1-1/host6/block", "sda");
    system.Disk("pci0000:00/usb1/1-2/host7/block", "sdb");
    system.NodeOf("sda", scanned);
    system.NodeOf("sdb", other);
    const std::string dev = system.Dev().string();
    EXPECT_EQ(ListDriveEntries(system.Sys(), system.Dev()), (std::vector<std::string>{dev + "/sda (FAT32)", dev + "/sdb (FAT16)"}));

    // The Restore's own descriptor of the scanned drive, with the kept layout.
    const OpenVolume restoring(VolumeSource::Open(scanned), layout);
    EXPECT_EQ(restoring.DriveName(), scanned);
    const std::string after = FreshFolder("after");
    ASSERT_EQ(RestoreKey(restoring, finds, ImageKind::Jpg, "Image 1.jpg", after), WriteFindResult::Written);
    EXPECT_EQ(ReadFileBytes(after + "/Image 1.jpg"), original);
}

// Two volumes prepared and scanned side by side, their restores interleaved: each find comes
// from its own volume with its own layout (FAT32 with 4 KiB clusters, FAT16 with 2 KiB).
TEST(OpenVolumes, TwoVolumesOpenAtOnceReadIndependently)
{
    const std::vector<std::string> names = {"fat32_c4k", "fat16_c2k"};
    std::vector<OpenVolume> volumes;
    std::vector<std::unique_ptr<FoundImages>> finds;
    for (const std::string& name : names) {
        std::optional<OpenVolume> volume = PrepareImage(VolumeImage(name));
        ASSERT_TRUE(volume.has_value()) << name;
        volumes.push_back(std::move(*volume));
        finds.push_back(std::make_unique<FoundImages>(""));
    }
    ASSERT_NE(volumes[0].Layout().ClusterBytes(), volumes[1].Layout().ClusterBytes());
    for (std::size_t i = 0; i < volumes.size(); ++i) {
        RecordingHost host(finds[i].get());
        RunPreparedFind(volumes[i], host);
        ASSERT_GT(finds[i]->Count(ImageKind::Jpg), 0) << names[i];
    }
    for (int round = 0; round < 2; ++round)
        for (std::size_t i = 0; i < volumes.size(); ++i) {
            const std::vector<VolumeFile> files = ReadManifest(names[i]);
            const VolumeFile& jpeg = FirstDeleted(files, "jpg");
            const std::string folder = FreshFolder("both_" + names[i] + "_" + std::to_string(round));
            ASSERT_EQ(RestoreKey(volumes[i], *finds[i], ImageKind::Jpg, "Image 1.jpg", folder), WriteFindResult::Written);
            EXPECT_EQ(ReadFileBytes(folder + "/Image 1.jpg"),
                      ReadFileRange(VolumeImage(names[i]), jpeg.Offset, static_cast<std::size_t>(FindRunBytes(volumes[i].Layout()))))
                << names[i];
        }
}
