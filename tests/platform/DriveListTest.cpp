// The block devices found in sysfs: which are offered, in what order, and which are removable.
#include "platform/DriveList.h"

#include "support/FakeSysfs.h"
#include "support/Scratch.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

TEST(DriveList, ListsPartitionsAndUnpartitionedDisksInNameOrder)
{
    FakeSysfs system;
    const fs::path sda = system.Disk("pci0000:00/ata1/host0/block", "sda");
    system.Partition(sda, "sda1");
    system.Partition(sda, "sda2");
    system.Disk("pci0000:00/usb1/1-1/host6/block", "sdb");
    // The third argument marks sdc removable, as the expected list shows.
    system.Disk("pci0000:00/ata2/host1/block", "sdc", true);
    const fs::path mmc = system.Disk("platform/mmc_host/mmc0/mmc0:0001/block", "mmcblk0");
    system.Partition(mmc, "mmcblk0p1");
    system.Disk("pci0000:00/nvme/nvme0/block", "nvme0n1");
    const fs::path loop0 = system.Disk("virtual/block", "loop0");
    fs::create_directories(loop0 / "loop");
    // loop0 has a backing file and is listed; loop1 has none and is not.
    std::ofstream(loop0 / "loop" / "backing_file") << "/srv/card.img\n";
    system.Disk("virtual/block", "loop1");
    for (const char* skipped : {"sr0", "ram0", "zram0", "nbd0"})
        system.Disk("virtual/block", skipped);

    const auto devices = ListBlockDevices(system.Sys(), system.Dev());
    // Sorted by name. The disk sda is absent because its partitions are listed in its place, and
    // so are loop1, sr0, ram0, zram0 and nbd0. sdb, found under a USB path, and the MMC partition
    // count as removable.
    const std::vector<std::pair<std::string, bool>> expected = {
        {"loop0", false}, {"mmcblk0p1", true}, {"nvme0n1", false}, {"sda1", false},
        {"sda2", false},  {"sdb", true},       {"sdc", true}};
    ASSERT_EQ(devices.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(devices[i].Name, expected[i].first);
        // Each path is the device name under the fake dev root.
        EXPECT_EQ(devices[i].Path, (system.Dev() / expected[i].first).string());
        EXPECT_EQ(devices[i].Removable, expected[i].second) << expected[i].first;
    }
}

TEST(DriveList, MissingTreeGivesNoDrives)
{
    // Directories that do not exist give an empty list rather than an error.
    EXPECT_TRUE(ListBlockDevices(ScratchDir() / "no-sys", ScratchDir() / "no-dev").empty());
}
