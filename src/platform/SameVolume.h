// Whether a folder lies on the volume being scanned, so that restoring into it would write to the
// very volume the finds are read from.
#pragma once

#include <string>

// True when folder (an existing path) is on a file system held by source, mounted directly or
// through FUSE (ntfs-3g): the same block device, or the same file underneath, whether that file
// is source itself or lies behind a loop device on either side (files compared by device and
// inode number, so another path or a second loop device over the same file is caught). False when
// it is not, or when either cannot be examined.
bool FolderIsOnVolume(const std::string& folder, const std::string& source);
