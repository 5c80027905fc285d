// Classifying the volume of a drive: FAT16, FAT32, NTFS or none of them.
#include "volume/Unit0.h"

#include "platform/FileSystemName.h"
#include "volume/LittleEndian.h"

#include <array>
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

std::uint8_t ClassifyByText(std::string_view text)
{
    // A later match overrides an earlier one: NTFS wins over FAT32, FAT32 over FAT.
    std::uint8_t kind = 0;
    if (text.find("FAT") != std::string_view::npos)
        kind = 16;
    if (text.find("FAT32") != std::string_view::npos)
        kind = 32;
    if (text.find("NTFS") != std::string_view::npos)
        kind = 64;
    return kind;
}

} // namespace

std::uint8_t DetectFileSystem(const std::string& drive)
{
    if (drive.empty())
        return 0;
    const std::string systemName = ProbeFileSystemName(drive);

    Geometry.DriveName = drive;
    Geometry.BytesPerSector = 512;
    std::array<std::uint8_t, 512> sector{};
    if (!ReadVolumeSectors(0, sector.data(), static_cast<std::int32_t>(sector.size())))
        return 0;

    const LittleEndianReader boot(sector);
    const std::uint16_t bytesPerSector = *boot.U16(11);     // Offset 11
    const std::uint8_t sectorsPerCluster = *boot.U8(13);    // Offset 13
    Geometry.BytesPerSector = bytesPerSector != 0 ? bytesPerSector : 512;
    Geometry.SectorsPerCluster = sectorsPerCluster != 0 ? sectorsPerCluster : 8;

    if (systemName == "FAT")
        return 16;
    if (systemName == "FAT32")
        return 32;
    if (systemName == "NTFS")
        return 64;
    return ClassifyByText(BootSectorText(sector));
}
