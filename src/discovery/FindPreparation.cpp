#include "discovery/FindPreparation.h"

#include "platform/DriveInfo.h"
#include "settings/LanguageFiles.h"
#include "volume/Unit0.h"

#include <cmath>

namespace {

// The drive's size in sectors, rounded half to even as the size query's division gives it.
double SizeInSectors(const VolumeSource& source, std::int32_t bytesPerSector)
{
    const double bytes = static_cast<double>(DriveTotalSize(source));
    return std::nearbyint(bytes / bytesPerSector);
}

// A device the user may not read classifies as no file system at all; on Linux that is the
// usual first stumble (no root, not in the "disk" group). A volume the operation holds a
// descriptor of (opened, or handed out by udisks2) was read, so its kind is what it is.
bool DriveIsUnreadable(const VolumeSource& source)
{
    return !source.Holds() && DriveAccessDenied(source.Path());
}

PreparedFind Failed(FindPreparation result)
{
    return PreparedFind{result, std::nullopt};
}

} // namespace

PreparedFind PrepareFind(VolumeSource source)
{
    if (!DriveExists(source.Path()))
        return Failed(FindPreparation::DriveNotFound);

    VolumeLayout layout;
    layout.FileSystemKind = DetectFileSystem(source, layout);
    const FileSystemKind kind = layout.FileSystemKind;
    if (!IsScannable(kind))
        return Failed(DriveIsUnreadable(source) ? FindPreparation::DriveUnreadable
                                                : FindPreparation::UnsupportedFileSystem);

    // An unknown size (-1) rounds to 0 sectors.
    const double sectors = SizeInSectors(source, layout.BytesPerSector);
    layout.TotalSectors = sectors > 0 ? static_cast<std::uint64_t>(sectors) : 0;
    layout.TotalClusters = layout.TotalSectors / static_cast<std::uint32_t>(layout.SectorsPerCluster);

    if (IsFat(kind)) {
        if (!LoadFatLayout(source, layout))
            return Failed(FindPreparation::FatLayoutError);
    } else if (kind == FileSystemKind::Exfat) {
        if (LoadExfatLayout(source, layout).Fault != ExfatLoadFault::None)
            return Failed(FindPreparation::ExfatLayoutError);
    } else if (!LoadClusterBitmap(source, layout)) {
        return Failed(FindPreparation::NtfsLayoutError);
    }
    return PreparedFind{FindPreparation::Ready,
                        OpenVolume(std::move(source), std::make_shared<const VolumeLayout>(std::move(layout)))};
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
    case FindPreparation::ExfatLayoutError:
        return ReadLanguageText("Drive", "Message22", "Error reading boot sector (exFAT)!");
    }
    return {};
}
