// The name the system gives the file system on a device or image file, the stand-in for the
// volume-information query of the file-system detection.
#pragma once

#include <string>

// "FAT32" for vfat FAT32, "FAT" for vfat FAT16 or FAT12, "NTFS", "exFAT", any other type as
// libblkid names it; "" when the device cannot be probed or holds nothing libblkid knows.
std::string ProbeFileSystemName(const std::string& path);
