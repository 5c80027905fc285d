// The block devices that may hold a volume the user can pick, found in sysfs. Classifying them
// for the drive list is the volume layer's job (volume/DriveEntries.h).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct BlockDevice {
    std::string Name;        // kernel name, such as sdb1
    std::string Path;        // device node, such as /dev/sdb1
    bool Removable = false;  // a removable flag, or a USB or MMC/SD device; fixed otherwise
};

// Partitions, and whole disks without a partition table, in name order. Optical drives, RAM
// disks, zram, nbd and loop devices without a backing file are left out. sysfsRoot is the folder
// that holds class/block; device nodes are looked for in deviceRoot. Unreadable entries are
// skipped; a missing tree gives an empty list.
std::vector<BlockDevice> ListBlockDevices(const std::filesystem::path& sysfsRoot = "/sys",
                                          const std::filesystem::path& deviceRoot = "/dev");
