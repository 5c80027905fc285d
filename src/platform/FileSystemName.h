// The name the system gives the file system on a device or image file, the stand-in for the
// volume-information query of the file-system detection.
#pragma once

#include "platform/VolumeSource.h"

#include <cstdint>
#include <string>
#include <string_view>

// "FAT32" for vfat FAT32, "FAT" for vfat FAT16 or FAT12, "NTFS", "exFAT", any other type as
// libblkid names it; "" when the source holds no descriptor, cannot be probed or holds nothing
// libblkid knows.
std::string ProbeFileSystemName(const VolumeSource& source);

// The same for the size bytes from offset of an open descriptor (a partition of a disk or image),
// probed through the descriptor, never beyond the range. size 0 gives "". With scannableOnly, only
// FAT, NTFS and exFAT are looked for (anything else gives ""), which is much quicker.
std::string ProbeFileSystemNameAt(int descriptor, std::uint64_t offset, std::uint64_t size, bool scannableOnly = false);

// What udev's blkid recorded for a device in the udev database (ID_FS_TYPE, ID_FS_VERSION),
// named as ProbeFileSystemName names it. Needs no right to open the device, so it classifies a
// drive the user may not read; "" when the device or its record is unknown.
std::string UdevFileSystemName(const std::string& devicePath);

// The libblkid type and version of a file system, named as the detection expects them.
std::string FileSystemNameOf(std::string_view type, std::string_view version);
