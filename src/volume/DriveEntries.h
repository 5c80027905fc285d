// The entries of the drive list: the block devices that hold FAT16, FAT32, NTFS or exFAT, each named
// by its device path and file system.
#pragma once

#include "platform/DriveList.h"
#include "volume/Unit0.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The entry of one device: its path followed by " (FAT16)", " (FAT32)", " (NTFS)" or " (exFAT)" when
// ClassifyVolume classifies it as one of those; "" for any other device. A device this user may
// not open is classified by what udev recorded of it, so that it is listed and a Find on it can
// say that access is missing; one that cannot be read for another reason is not listed. The
// device is read through a descriptor of its own, so no open volume is touched.
std::string DriveEntryOf(const BlockDevice& device);

// The drive-list entries: DriveEntryOf each block device, in name order, those that have one.
// Nothing of a scanned volume lives here, so a refresh in the middle of browsing never makes
// Restore or Preview read another device.
std::vector<std::string> ListDriveEntries(const std::filesystem::path& sysfsRoot = "/sys",
                                          const std::filesystem::path& deviceRoot = "/dev");

// The entry text for a device path and kind; "" for a kind that is not listed.
std::string DriveEntryText(const std::string& path, FileSystemKind kind);

// The drive named by an entry: its text before the last " (".
std::string DriveNameOfEntry(std::string_view entry);
