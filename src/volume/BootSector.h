// The boot sector of a volume, read and taken apart in one place: the fields that file-system
// detection, the FAT layout, the NTFS layout and the size check of the Find command read.
#pragma once

#include "platform/VolumeSource.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

inline constexpr std::size_t BootSectorBytes = 512;

struct BootSector {
    std::array<std::uint8_t, 512> Bytes{};   // the sector as read, zero past a short read
    std::uint16_t BytesPerSector = 0;     // Offset 0x0B
    std::uint8_t SectorsPerCluster = 0;   // Offset 0x0D
    std::uint16_t ReservedSectors = 0;    // Offset 0x0E (FAT)
    std::uint8_t FatCount = 0;            // Offset 0x10 (FAT)
    std::uint16_t RootEntries = 0;        // Offset 0x11 (FAT16)
    std::uint16_t TotalSectors16 = 0;     // Offset 0x13 (FAT): 0 when TotalSectors32 holds it
    std::uint16_t FatSectors16 = 0;       // Offset 0x16 (FAT16)
    std::uint32_t TotalSectors32 = 0;     // Offset 0x20 (FAT)
    std::uint32_t FatSectors32 = 0;       // Offset 0x24 (FAT32)
    std::uint32_t RootCluster = 0;        // Offset 0x2C (FAT32): first cluster of the root directory
    std::uint64_t NtfsLastSector = 0;     // Offset 0x28 (NTFS): index of the backup boot sector
    std::uint64_t MftCluster = 0;         // Offset 0x30 (NTFS)
    std::int8_t MftRecordSize = 0;        // Offset 0x40 (NTFS): clusters per record, or -log2(bytes)
};

// The fields of the first 512 bytes of sector; a field that lies outside a shorter buffer is 0.
BootSector ParseBootSector(std::span<const std::uint8_t> sector);

// Reads the first 512 bytes of the volume and parses them. Nothing when they cannot be read.
std::optional<BootSector> ReadBootSector(const VolumeSource& source);
