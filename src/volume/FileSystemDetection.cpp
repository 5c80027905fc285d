// Classifying the volume of a drive: FAT16, FAT32, NTFS, exFAT or none of them.
#include "volume/Unit0.h"

#include "platform/FileSystemName.h"
#include "volume/BootSector.h"
#include "volume/ExfatLayout.h"

#include <algorithm>
#include <string_view>

namespace {

// The boot sector as text: every byte above 30 as the character of that code, the rest left out.
std::string BootSectorText(std::span<const std::uint8_t> sector)
{
    std::string text;
    text.reserve(sector.size());
    for (const std::uint8_t byte : sector) {
        if (byte > 30)
            text.push_back(static_cast<char>(byte));
    }
    return text;
}

FileSystemKind ClassifyByText(std::string_view text)
{
    // A later match overrides an earlier one: NTFS wins over FAT32, FAT32 over FAT.
    FileSystemKind kind = FileSystemKind::None;
    if (text.find("FAT") != std::string_view::npos)
        kind = FileSystemKind::Fat16;
    if (text.find("FAT32") != std::string_view::npos)
        kind = FileSystemKind::Fat32;
    if (text.find("NTFS") != std::string_view::npos)
        kind = FileSystemKind::Ntfs;
    return kind;
}

// exFAT names itself at offset 3, where "EXFAT" would otherwise read as FAT16 by the text rule.
bool NamedExfat(std::span<const std::uint8_t> sector)
{
    static constexpr std::string_view name = "EXFAT   ";
    return sector.size() >= 3 + name.size() && std::equal(name.begin(), name.end(), sector.begin() + 3);
}

} // namespace

VolumeClass ClassifyVolume(const VolumeSource& source)
{
    VolumeClass result;
    if (source.Path().empty())
        return result;
    const std::string systemName = ProbeFileSystemName(source);
    const auto boot = ReadBootSector(source);
    if (!boot)
        return result;

    result.BytesPerSector = boot->BytesPerSector != 0 ? boot->BytesPerSector : 512;
    result.SectorsPerCluster = boot->SectorsPerCluster != 0 ? boot->SectorsPerCluster : 8;
    if (systemName == "exFAT" || NamedExfat(boot->Bytes)) {
        // Its sizes are shifts at 108 and 109; the fields at 11 and 13 are zero on exFAT.
        result.Kind = FileSystemKind::Exfat;
        if (const ExfatBootParse parsed = ParseExfatBootSector(boot->Bytes); parsed.Layout) {
            result.BytesPerSector = static_cast<std::int32_t>(parsed.Layout->BytesPerSector());
            result.SectorsPerCluster = std::int32_t{1} << parsed.Layout->SectorsPerClusterShift;
        }
    } else if (systemName == "FAT")
        result.Kind = FileSystemKind::Fat16;
    else if (systemName == "FAT32")
        result.Kind = FileSystemKind::Fat32;
    else if (systemName == "NTFS")
        result.Kind = FileSystemKind::Ntfs;
    else
        result.Kind = ClassifyByText(BootSectorText(boot->Bytes));
    return result;
}

FileSystemKind DetectFileSystem(const VolumeSource& source, VolumeLayout& layout)
{
    if (source.Path().empty())
        return FileSystemKind::None;
    const VolumeClass found = ClassifyVolume(source);
    layout.BytesPerSector = found.BytesPerSector;
    // An unreadable boot sector leaves the cluster size as it was.
    if (found.SectorsPerCluster != 0)
        layout.SectorsPerCluster = found.SectorsPerCluster;
    return found.Kind;
}
