// The checks and preparation that come before every scan, shared by the desktop program's Find
// command and quillory-cli: is the drive there, what file system it holds, how big it is, and the
// layout (FAT copy or NTFS cluster bitmap) the scan walks.
#pragma once

#include <string>

enum class FindPreparation {
    Ready,
    DriveNotFound,
    UnsupportedFileSystem,
    DriveUnreadable,      // the device exists but this user may not open it
    FatLayoutError,
    NtfsLayoutError,
    VolumeTooLarge,
};

// Makes driveName the volume in use, classifies it, measures it and loads its layout into
// Geometry. A device that classifies as no file system because the user may not open it is
// DriveUnreadable rather than UnsupportedFileSystem, since the fix is access, not another volume. On Ready, Geometry is fully prepared for a scan. On any other result Geometry holds
// whatever the steps up to the failed one set (DriveName always), and the previous scan's
// results are not touched.
FindPreparation PrepareFind(const std::string& driveName);

// The message the user sees for a failed preparation, from the language file; empty for Ready.
std::string FindPreparationMessage(FindPreparation result);
