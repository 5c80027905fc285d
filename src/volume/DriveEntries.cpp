#include "volume/DriveEntries.h"

#include "platform/DriveList.h"
#include "platform/VolumeSession.h"
#include "volume/Unit0.h"

std::string DriveEntryText(const std::string& path, FileSystemKind kind)
{
    switch (kind) {
    case FileSystemKind::Fat16:
        return path + " (FAT16)";
    case FileSystemKind::Fat32:
        return path + " (FAT32)";
    case FileSystemKind::Ntfs:
        return path + " (NTFS)";
    case FileSystemKind::None:
        break;
    }
    return {};
}

std::vector<std::string> ListDriveEntries(const std::filesystem::path& sysfsRoot, const std::filesystem::path& deviceRoot)
{
    std::vector<std::string> entries;
    for (const BlockDevice& device : ListBlockDevices(sysfsRoot, deviceRoot)) {
        const VolumeSession session(device.Path);
        std::string entry = DriveEntryText(device.Path, ClassifyVolume(device.Path).Kind);
        if (!entry.empty())
            entries.push_back(std::move(entry));
    }
    return entries;
}

std::string DriveNameOfEntry(std::string_view entry)
{
    const std::size_t mark = entry.rfind(" (");
    return std::string(mark == std::string_view::npos ? entry : entry.substr(0, mark));
}
