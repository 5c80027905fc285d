// The entries of the drive list: only what classifies as FAT16, FAT32, NTFS or exFAT, named by device
// and file system, and the drive an entry names.
#include "volume/DriveEntries.h"

#include "support/FakeSysfs.h"
#include "support/Scratch.h"
#include "support/VolumeImages.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

// A 4096-byte sector with 512 bytes per sector and 4 sectors per cluster. The NTFS and exFAT names
// go at offset 3 and every other type text goes at 82.
Bytes Boot(const std::string& typeText)
{
    Bytes sector(4096, 0);
    PutLE(sector, 11, 512, 2);
    PutLE(sector, 13, 4, 1);
    PutText(sector, typeText == "NTFS    " || typeText == "EXFAT   " ? 3 : 82, typeText);
    return sector;
}

} // namespace

TEST(DriveEntries, ListsOnlyWhatClassifiesAsFatOrNtfs)
{
    FakeSysfs system;
    const fs::path sda = system.Disk("pci0000:00/ata1/host0/block", "sda");
    system.Partition(sda, "sda1");
    system.Partition(sda, "sda2");
    system.Disk("pci0000:00/usb1/1-1/host6/block", "sdb");
    // The true marks sdc so that it gets no node.
    system.Disk("pci0000:00/ata2/host1/block", "sdc", true);
    const fs::path mmc = system.Disk("platform/mmc_host/mmc0/mmc0:0001/block", "mmcblk0");
    system.Partition(mmc, "mmcblk0p1");
    system.Partition(mmc, "mmcblk0p2");
    system.Disk("pci0000:00/nvme/nvme0/block", "nvme0n1");
    const fs::path loop0 = system.Disk("virtual/block", "loop0");
    fs::create_directories(loop0 / "loop");
    // Even with a backing file, loop0's expected entry is named by its /dev node.
    std::ofstream(loop0 / "loop" / "backing_file") << "/srv/card.img\n";

    // Only what DetectFileSystem classifies is an entry; sdc has no node, nvme0n1 is blank.
    system.Node("loop0", Boot("FAT32   "));
    system.Node("mmcblk0p1", Boot("FAT16   "));
    system.Node("mmcblk0p2", Boot("EXFAT   "));
    system.Node("nvme0n1", Bytes(4096, 0));
    system.Node("sda1", Boot("FAT12   "));
    system.Node("sda2", Bytes(4096, 0xEE));
    system.Node("sdb", Boot("NTFS    "));
    const std::string dev = system.Dev().string();
    // Expected in device order. sda1's FAT12 type text is expected as a FAT16 entry; sda2's 0xEE
    // bytes and blank nvme0n1 give none.
    const std::vector<std::string> entries = {dev + "/loop0 (FAT32)", dev + "/mmcblk0p1 (FAT16)", dev + "/mmcblk0p2 (exFAT)",
                                              dev + "/sda1 (FAT16)", dev + "/sdb (NTFS)"};
    EXPECT_EQ(ListDriveEntries(system.Sys(), system.Dev()), entries);
}

TEST(DriveEntries, MissingTreeGivesNoEntries)
{
    EXPECT_TRUE(ListDriveEntries(ScratchDir() / "no-sys", ScratchDir() / "no-dev").empty());
}

TEST(DriveEntries, DriveNameOfEntry)
{
    EXPECT_EQ(DriveNameOfEntry("/dev/sdb1 (FAT32)"), "/dev/sdb1");
    // Only the last parenthesised group is cut, so "(copy)" inside the path stays; an entry
    // without one comes back unchanged.
    EXPECT_EQ(DriveNameOfEntry("/srv/a (copy)/card.img (NTFS)"), "/srv/a (copy)/card.img");
    EXPECT_EQ(DriveNameOfEntry("/dev/sdb1"), "/dev/sdb1");
    EXPECT_EQ(DriveNameOfEntry(""), "");
}
