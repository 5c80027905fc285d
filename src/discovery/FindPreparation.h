// The checks and preparation that come before every scan, shared by the desktop program's Find
// command and quillory-cli: is the drive there, what file system it holds, how big it is, and the
// layout (FAT copy, NTFS cluster bitmap or exFAT allocation bitmap) the scan walks.
#pragma once

#include "platform/VolumeSource.h"
#include "volume/Unit0.h"

#include <optional>
#include <string>

enum class FindPreparation {
    Ready,
    DriveNotFound,
    UnsupportedFileSystem,
    DriveUnreadable,      // the device exists but this user may not open it
    FatLayoutError,
    NtfsLayoutError,
    ExfatLayoutError,
};

// What a preparation gives: the open volume, ready for a scan, or why there is none.
struct PreparedFind {
    FindPreparation Result = FindPreparation::DriveNotFound;
    std::optional<OpenVolume> Volume;   // set exactly when Result is Ready
};

// Classifies the source's volume, measures it and loads its layout, reading through the source's
// descriptor only. A device that classifies as no file system because the user may not open it
// (the source holds no descriptor and a direct open is refused) is DriveUnreadable rather than
// UnsupportedFileSystem, since the fix is access, not another volume. On Ready the source and
// the layout become the open volume; on any other result both are dropped.
PreparedFind PrepareFind(VolumeSource source);

// The message the user sees for a failed preparation, from the language file; empty for Ready.
std::string FindPreparationMessage(FindPreparation result);
