// The entries of the drive list: the block devices that hold FAT16, FAT32 or NTFS, each named
// by its device path and file system.
#pragma once

#include "volume/Unit0.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The drive-list entries: the device path followed by " (FAT16)", " (FAT32)" or " (NTFS)", for
// each device that ClassifyVolume classifies as one of those, in name order. Devices that cannot
// be read are not listed. The volume in use is left as it was, so that a refresh in the middle of
// browsing never makes Restore or Preview read another device.
std::vector<std::string> ListDriveEntries(const std::filesystem::path& sysfsRoot = "/sys",
                                          const std::filesystem::path& deviceRoot = "/dev");

// The entry text for a device path and kind; "" for a kind that is not listed.
std::string DriveEntryText(const std::string& path, FileSystemKind kind);

// The drive named by an entry: its text before the last " (".
std::string DriveNameOfEntry(std::string_view entry);
