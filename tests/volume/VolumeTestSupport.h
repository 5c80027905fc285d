// Helpers of the volume tests: scratch files, boot sectors built byte by byte, the real volumes
// of tests/fixtures/make_volumes.sh, and running a command for its output.
#pragma once

#include "volume/Unit0.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace volumetest {

using Bytes = std::vector<std::uint8_t>;

inline std::filesystem::path WorkDir()
{
    std::filesystem::path dir(QUILLORY_TEST_WORK_DIR);
    std::filesystem::create_directories(dir);
    return dir;
}

// A folder of this test process alone (ctest runs tests side by side), removed when it ends.
inline std::filesystem::path ScratchDir()
{
    struct Scratch {
        std::filesystem::path Dir = WorkDir() / ("scratch-" + std::to_string(::getpid()));
        Scratch() { std::filesystem::create_directories(Dir); }
        ~Scratch()
        {
            std::error_code ignored;
            std::filesystem::remove_all(Dir, ignored);
        }
    };
    static const Scratch scratch;
    return scratch.Dir;
}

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

// Writes bytes to a file in the work folder and returns its path.
inline std::string WriteImage(const std::string& name, const Bytes& bytes)
{
    const std::filesystem::path path = ScratchDir() / name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path.string();
}

struct CommandResult {
    int ExitCode = -1;
    std::string Output;   // stdout, with stderr when asked
};

inline CommandResult RunCommand(const std::string& command)
{
    CommandResult result;
    // mkfs.fat and fsck.fat live in sbin, which a user's PATH may lack.
    const std::string withSbin = "PATH=\"$PATH:/usr/sbin:/sbin\" " + command;
    FILE* pipe = ::popen(withSbin.c_str(), "r");
    if (pipe == nullptr)
        return result;
    std::array<char, 4096> chunk{};
    std::size_t got = 0;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
        result.Output.append(chunk.data(), got);
    const int status = ::pclose(pipe);
    result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// The folder of real volumes, built once and shared by every test process.
inline std::filesystem::path RealVolumes()
{
    const std::filesystem::path dir = WorkDir() / "volumes";
    const std::string script = std::string(QUILLORY_FIXTURE_DIR) + "/make_volumes.sh";
    const CommandResult made = RunCommand("bash '" + script + "' '" + dir.string() + "' 2>&1");
    EXPECT_EQ(made.ExitCode, 0) << made.Output;
    return dir;
}

// "name: value" lines of a tool's report, as name -> value.
inline std::map<std::string, std::string> ToolFields(const std::string& report, char separator = ':')
{
    std::map<std::string, std::string> fields;
    std::size_t start = 0;
    while (start < report.size()) {
        std::size_t end = report.find('\n', start);
        if (end == std::string::npos)
            end = report.size();
        const std::string line = report.substr(start, end - start);
        const std::size_t mark = line.find(separator);
        if (mark != std::string::npos) {
            std::size_t first = line.find_first_not_of(" \t");
            std::size_t valueStart = line.find_first_not_of(" \t", mark + 1);
            fields.emplace(line.substr(first, mark - first), valueStart == std::string::npos ? "" : line.substr(valueStart));
        }
        start = end + 1;
    }
    return fields;
}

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

inline Bytes MakeFatBoot(const FatBoot& boot)
{
    Bytes sector(512, 0);
    PutText(sector, 3, "QUILLORY");
    PutLE(sector, 11, boot.BytesPerSector, 2);
    PutLE(sector, 13, boot.SectorsPerCluster, 1);
    PutLE(sector, 14, boot.Reserved, 2);
    PutLE(sector, 16, boot.Fats, 1);
    PutLE(sector, 17, boot.RootEntries, 2);
    PutLE(sector, 22, boot.FatSectors16, 2);
    PutLE(sector, 36, boot.FatSectors32, 4);
    PutText(sector, boot.FatSectors16 != 0 ? 54 : 82, boot.TypeText);
    return sector;
}

// The number a kind stands for (0, 16, 32, 64), for tables written with the numbers.
inline int KindNumber(FileSystemKind kind)
{
    return static_cast<int>(kind);
}

// Makes path the volume in use, as the Find command does before loading a layout; its kind's number.
inline int UseVolume(const std::string& path)
{
    Geometry = VolumeGeometry{};
    Geometry.FileSystemKind = DetectFileSystem(path);
    return KindNumber(Geometry.FileSystemKind);
}

} // namespace volumetest
