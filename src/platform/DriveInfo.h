// What the system can tell about a drive (a block device or a disk-image file) without reading it.
#pragma once

#include "platform/VolumeSource.h"

#include <cstdint>
#include <string>

// True when path exists and is a block device or a regular file.
bool DriveExists(const std::string& path);

// True when path exists but this user may not open it for reading (EACCES, EPERM).
bool DriveAccessDenied(const std::string& path);

// The total size in bytes of the source's device: BLKGETSIZE64 of its descriptor for a block
// device, the file size for a regular file; -1 when it cannot be had.
std::int64_t DriveTotalSize(const VolumeSource& source);
