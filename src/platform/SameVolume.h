// Whether a folder lies on the volume being scanned, so that restoring into it would write to the
// very volume the finds are read from.
#pragma once

#include <string>

// True when folder (an existing path) is on a file system held by source: a block device that is
// source itself, or a loop device backed by the image file source, mounted directly or through
// FUSE (ntfs-3g). False when it is not, or when either cannot be examined.
bool FolderIsOnVolume(const std::string& folder, const std::string& source);
