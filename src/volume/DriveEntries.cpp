/*
 * Classifies each block device, turns its kind into the list text "path (KIND)", and recovers the
 * path from that text. ListDriveEntries runs DriveEntryOf on every device; DriveEntryOf classifies
 * the device by reading it, and when the read is denied it uses udev's file-system name instead.
 * DriveNameOfEntry reverses DriveEntryText.
 */
#include "volume/DriveEntries.h"

#include "platform/DriveInfo.h"
#include "platform/DriveList.h"
#include "platform/FileSystemName.h"
#include "volume/Unit0.h"

namespace {

// The kind a file-system name stands for, as the detection maps the system's names.
FileSystemKind KindOfName(const std::string& name)
{
    // The name "FAT" maps to FAT16.
    if (name == "FAT")
        return FileSystemKind::Fat16;
    if (name == "FAT32")
        return FileSystemKind::Fat32;
    if (name == "NTFS")
        return FileSystemKind::Ntfs;
    if (name == "exFAT")
        return FileSystemKind::Exfat;
    return FileSystemKind::None;
}

} // namespace

std::string DriveEntryText(const std::string& path, FileSystemKind kind)
{
    switch (kind) {
    case FileSystemKind::Fat16:
        return path + " (FAT16)";
    case FileSystemKind::Fat32:
        return path + " (FAT32)";
    case FileSystemKind::Ntfs:
        return path + " (NTFS)";
    case FileSystemKind::Exfat:
        return path + " (exFAT)";
    // An unlisted kind yields "", which ListDriveEntries drops.
    case FileSystemKind::None:
        break;
    }
    return {};
}

std::string DriveEntryOf(const BlockDevice& device)
{
    // The classification's reads share one descriptor of the device, its own: no volume an
    // operation holds is touched.
    FileSystemKind kind = ClassifyVolume(VolumeSource::Open(device.Path)).Kind;
    // udev is asked only when access is denied; a device that fails to read for another reason
    // stays None and is not listed.
    if (kind == FileSystemKind::None && DriveAccessDenied(device.Path))
        kind = KindOfName(UdevFileSystemName(device.Path));
    return DriveEntryText(device.Path, kind);
}

std::vector<std::string> ListDriveEntries(const std::filesystem::path& sysfsRoot, const std::filesystem::path& deviceRoot)
{
    std::vector<std::string> entries;
    for (const BlockDevice& device : ListBlockDevices(sysfsRoot, deviceRoot)) {
        std::string entry = DriveEntryOf(device);
        if (!entry.empty())
            entries.push_back(std::move(entry));
    }
    return entries;
}

std::string DriveNameOfEntry(std::string_view entry)
{
    // Searching from the end finds the kind suffix, so "/dev/sdb1 (NTFS)" gives "/dev/sdb1". Text
    // without " (" is returned whole.
    const std::size_t mark = entry.rfind(" (");
    return std::string(mark == std::string_view::npos ? entry : entry.substr(0, mark));
}
