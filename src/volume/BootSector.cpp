/*
 * Turns the start of a volume into the boot sector fields that the rest of the reader uses.
 * ReadBootSector reads the bytes and hands them to ParseBootSector, which reads each field
 * little-endian at its fixed offset.
 */
#include "volume/BootSector.h"

#include "volume/LittleEndian.h"

#include <algorithm>
#include <array>

BootSector ParseBootSector(std::span<const std::uint8_t> sector)
{
    // A longer span parses the same as its first 512 bytes.
    const LittleEndianReader boot(sector.first(std::min(sector.size(), BootSectorBytes)));
    BootSector fields;
    std::copy_n(sector.begin(), std::min(sector.size(), BootSectorBytes), fields.Bytes.begin());
    fields.BytesPerSector = boot.U16(0x0B).value_or(0);
    fields.SectorsPerCluster = boot.U8(0x0D).value_or(0);
    fields.ReservedSectors = boot.U16(0x0E).value_or(0);
    fields.FatCount = boot.U8(0x10).value_or(0);
    fields.RootEntries = boot.U16(0x11).value_or(0);
    fields.TotalSectors16 = boot.U16(0x13).value_or(0);
    fields.FatSectors16 = boot.U16(0x16).value_or(0);
    fields.TotalSectors32 = boot.U32(0x20).value_or(0);
    fields.FatSectors32 = boot.U32(0x24).value_or(0);
    fields.RootCluster = boot.U32(0x2C).value_or(0);
    // FAT and NTFS fields overlap here, but all are read because the file system is not known yet.
    fields.NtfsLastSector = boot.U64(0x28).value_or(0);
    fields.MftCluster = boot.U64(0x30).value_or(0);
    // The byte is signed: 0xF6 becomes -10, so records are 2^10 = 1024 bytes.
    fields.MftRecordSize = static_cast<std::int8_t>(boot.U8(0x40).value_or(0));
    return fields;
}

std::optional<BootSector> ReadBootSector(const VolumeSource& source)
{
    std::array<std::uint8_t, BootSectorBytes> sector{};
    if (!source.Read(0, sector.data(), sector.size()))
        return std::nullopt;
    return ParseBootSector(sector);
}
