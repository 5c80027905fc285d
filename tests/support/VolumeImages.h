// Volumes for the tests: boot sectors and images built byte by byte into scratch files, and the
// real FAT and NTFS volumes of tests/fixtures/make_volumes.sh.
#pragma once

#include "discovery/FindPreparation.h"
#include "support/Files.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

// Inline, so that the compiler sees the resize before the writes of the image builders using them
// (out of line, GCC warns of writes past the end). Stores the low width bytes of value
// little-endian at offset, growing image as needed.
inline void PutLE(Bytes& image, std::size_t offset, std::uint64_t value, std::size_t width)
{
    if (image.size() < offset + width)
        image.resize(offset + width);
    for (std::size_t i = 0; i < width; ++i)
        image[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline void PutText(Bytes& image, std::size_t offset, const std::string& text)
{
    if (image.size() < offset + text.size())
        image.resize(offset + text.size());
    std::memcpy(image.data() + offset, text.data(), text.size());
}

// Writes bytes to a file in ScratchDir() and returns its path.
std::string WriteImage(const std::string& name, const Bytes& bytes);

// A boot sector whose BIOS parameter block says what a test needs; the rest stays zero.
struct FatBoot {
    std::uint16_t BytesPerSector = 512;
    std::uint8_t SectorsPerCluster = 4;
    std::uint16_t Reserved = 1;
    std::uint8_t Fats = 2;
    std::uint16_t RootEntries = 512;
    std::uint16_t FatSectors16 = 0;
    std::uint32_t FatSectors32 = 0;
    std::string TypeText = "FAT16   ";
};
Bytes MakeFatBoot(const FatBoot& boot);

// The volume at path, opened and prepared as the Find command prepares it; nothing when the
// preparation is not Ready.
std::optional<OpenVolume> PrepareImage(const std::string& path);

// The folder of real volumes (fat12_s2.img, fat32_s8.img, ntfs_c4096.img, ...), built on first
// use and shared by every test process; a failed build fails the test.
std::filesystem::path RealVolumes();
