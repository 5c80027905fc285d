#include "discovery/FindPreparation.h"

#include "platform/DriveInfo.h"
#include "platform/VolumeSession.h"
#include "settings/LanguageFiles.h"
#include "volume/BootSector.h"
#include "volume/Unit0.h"

#include <cmath>

namespace {

// The drive's size in sectors, rounded half to even as the size query's division gives it.
double SizeInSectors(const std::string& driveName)
{
    const double bytes = static_cast<double>(DriveTotalSize(driveName));
    return std::nearbyint(bytes / Geometry.BytesPerSector);
}

// NTFS gives its own size in the boot sector: the index of its last sector (the backup boot
// sector), 8 bytes at 0x28. A file system that reaches past sector 2^32 - 1 has clusters that
// would be read at wrapped sectors, even when the device size cannot be had.
bool NtfsExceedsSectorRange()
{
    const auto boot = ReadBootSector();
    return boot && boot->NtfsLastSector >= SectorIndexLimit;
}

// A device the user may not read classifies as no file system at all; on Linux that is the
// usual first stumble (no root, not in the "disk" group). A volume the operation already holds a
// descriptor of (udisks2 handed one out) was read, so its kind is what it is.
bool DriveIsUnreadable(const std::string& driveName)
{
    return SessionDescriptorFor(driveName) < 0 && DriveAccessDenied(driveName);
}

} // namespace

FindPreparation PrepareFind(const std::string& driveName)
{
    Geometry.DriveName = driveName;
    if (!DriveExists(driveName))
        return FindPreparation::DriveNotFound;

    Geometry.FileSystemKind = DetectFileSystem(driveName);
    const FileSystemKind kind = Geometry.FileSystemKind;
    if (!IsScannable(kind))
        return DriveIsUnreadable(driveName) ? FindPreparation::DriveUnreadable
                                            : FindPreparation::UnsupportedFileSystem;

    // Sector indices are 32-bit: a volume with 2^32 sectors or more would be read at wrapped
    // sector numbers, and its size would not even fit TotalSectors.
    const double sectors = SizeInSectors(driveName);
    if (sectors >= static_cast<double>(SectorIndexLimit))
        return FindPreparation::VolumeTooLarge;
    if (kind == FileSystemKind::Ntfs && NtfsExceedsSectorRange())
        return FindPreparation::VolumeTooLarge;
    // An unknown size (-1) rounds to 0 sectors.
    Geometry.TotalSectors = sectors > 0 ? static_cast<std::uint32_t>(sectors) : 0;
    Geometry.TotalClusters = Geometry.TotalSectors / static_cast<std::uint32_t>(Geometry.SectorsPerCluster);

    if (IsFat(kind)) {
        if (!LoadFatLayout())
            return FindPreparation::FatLayoutError;
    } else if (!LoadClusterBitmap()) {
        return FindPreparation::NtfsLayoutError;
    }
    return FindPreparation::Ready;
}

std::string FindPreparationMessage(FindPreparation result)
{
    switch (result) {
    case FindPreparation::Ready:
        return {};
    case FindPreparation::DriveNotFound:
        return ReadLanguageText("Drive", "Message3", "Drive not found!");
    case FindPreparation::UnsupportedFileSystem:
        return ReadLanguageText("Drive", "Message5", "The software supports only FAT and NTFS file systems!");
    case FindPreparation::DriveUnreadable:
        return ReadLanguageText("Drive", "Message10", "The drive cannot be read: reading a device needs root or membership of its group (usually disk)!");
    case FindPreparation::FatLayoutError:
        return ReadLanguageText("Drive", "Message7", "Error reading boot sector (FAT)!");
    case FindPreparation::NtfsLayoutError:
        return ReadLanguageText("Drive", "Message8", "Error reading boot sector (NTFS)!");
    case FindPreparation::VolumeTooLarge:
        return ReadLanguageText("Drive", "Message9", "The volume is too large to be scanned!");
    }
    return {};
}
