// The drive list may be rebuilt while finds are shown (a device came or went). Classifying the
// listed devices must leave the scanned volume in use, or a later Restore reads another device.
#include "discovery/FindPreparation.h"
#include "discovery/FindRun.h"
#include "recovery/WriteFind.h"
#include "support/FakeSysfs.h"
#include "support/PhotoVolumes.h"
#include "support/RecordingHost.h"
#include "support/Scratch.h"
#include "volume/DriveEntries.h"
#include "volume/Unit0.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(DriveListRefresh, RestoreStillReadsTheScannedVolume)
{
    const std::string scanned = VolumeImage("fat32_c4k");
    const std::string other = VolumeImage("fat16_c2k");
    const auto files = ReadManifest("fat32_c4k");
    const auto firstJpeg = std::find_if(files.begin(), files.end(), [](const VolumeFile& f) { return f.Deleted && f.Kind == "jpg"; });
    ASSERT_NE(firstJpeg, files.end());

    ASSERT_EQ(PrepareFind(scanned), FindPreparation::Ready);
    FoundImages finds("");
    RecordingHost host(&finds);
    RunPreparedFind(host);
    const Bytes original = ReadFileRange(scanned, firstJpeg->Offset, static_cast<std::size_t>(FindRunBytes()));
    WriteFindWork work;
    const std::string before = FreshFolder("before");
    ASSERT_EQ(RestoreFind(finds, ImageKind::Jpg, "Image 1.jpg", before, work), WriteFindResult::Written);
    EXPECT_EQ(ReadFileBytes(before + "/Image 1.jpg"), original);

    // Devices are classified in name order, so the other volume is the last one looked at.
    FakeSysfs system;
    system.Disk("pci0000:00/usb1/1-1/host6/block", "sda");
    system.Disk("pci0000:00/usb1/1-2/host7/block", "sdb");
    system.NodeOf("sda", scanned);
    system.NodeOf("sdb", other);
    const std::string dev = system.Dev().string();
    EXPECT_EQ(ListDriveEntries(system.Sys(), system.Dev()), (std::vector<std::string>{dev + "/sda (FAT32)", dev + "/sdb (FAT16)"}));

    EXPECT_EQ(Geometry.DriveName, scanned);
    const std::string after = FreshFolder("after");
    ASSERT_EQ(RestoreFind(finds, ImageKind::Jpg, "Image 1.jpg", after, work), WriteFindResult::Written);
    EXPECT_EQ(ReadFileBytes(after + "/Image 1.jpg"), original);
}
