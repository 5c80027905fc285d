// The drives the user can pick: block devices that may hold a volume, found in sysfs, and the
// entries of the drive list built from those that hold FAT16, FAT32 or NTFS.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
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

// The drive-list entries: the device path followed by " (FAT16)", " (FAT32)" or " (NTFS)", for
// each device that DetectFileSystem classifies as one of those, in name order. Devices that
// cannot be read are not listed. Leaves the last device examined as the volume in use.
std::vector<std::string> ListDriveEntries(const std::filesystem::path& sysfsRoot = "/sys",
                                          const std::filesystem::path& deviceRoot = "/dev");

// The drive named by an entry: its text before the last " (".
std::string DriveNameOfEntry(std::string_view entry);
