/*
 * Helpers behind Pictures.h: PictureFolder makes the pictures once per process and every path and
 * byte read goes through it, while StreamOf, Concat, Junk and MaxChannelDifference build inputs
 * and compare outputs without touching files.
 */
#include "Pictures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <unistd.h>

// Test processes run in parallel: each generates into its own folder and renames it into place;
// the first rename wins and the others use its result. The folder name follows the script's
// modification time, so an edited script makes new pictures.
const std::string& PictureFolder()
{
    // A function-local static runs this lambda once per process, so however many tests ask, the
    // script runs at most once.
    static const std::string folder = [] {
        namespace fs = std::filesystem;
        const fs::path script = fs::path(QUILLORY_FIXTURE_DIR) / "make_pictures.py";
        const auto stamp = fs::last_write_time(script).time_since_epoch().count();
        const fs::path out = WorkDir() / ("pictures-" + std::to_string(stamp));
        if (fs::exists(out))
            return out.string();
        // The process id keeps the half-written folders of parallel test processes apart, and
        // removing it first clears one left by an earlier process with the same id.
        const fs::path mine = out.string() + ".part" + std::to_string(::getpid());
        fs::remove_all(mine);
        const std::string command = "/usr/bin/python3 '" + script.string() + "' '" + mine.string() + "' all";
        if (std::system(command.c_str()) != 0) {
            ADD_FAILURE() << "could not make the test pictures: " << command;
            // The folder is not renamed into place, so no later process takes a failed run for a
            // finished one.
            return mine.string();
        }
        std::error_code error;
        // The rename fails when another process has already put its folder at out; this one then
        // drops its own copy and uses the winner's.
        fs::rename(mine, out, error);
        if (error)
            fs::remove_all(mine);
        return out.string();
    }();
    return folder;
}

std::string PicturePath(const std::string& name)
{
    return PictureFolder() + "/" + name;
}

Bytes PictureBytes(const std::string& name)
{
    Bytes bytes = ReadFileBytes(PicturePath(name));
    EXPECT_FALSE(bytes.empty()) << name;
    return bytes;
}

std::vector<std::uint32_t> ReferencePixels(const std::string& name)
{
    const Bytes rgb = PictureBytes(std::filesystem::path(name).replace_extension(".rgb").string());
    std::vector<std::uint32_t> pixels(rgb.size() / 3);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = 0xFF000000u | (std::uint32_t{rgb[3 * i]} << 16) | (std::uint32_t{rgb[3 * i + 1]} << 8) | rgb[3 * i + 2];
    return pixels;
}

MemoryStream StreamOf(const Bytes& bytes)
{
    MemoryStream stream;
    stream.Assign(bytes);
    return stream;
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes Junk(std::size_t size, unsigned seed)
{
    Bytes bytes(size);
    unsigned state = seed * 2654435761u + 1;
    for (auto& byte : bytes) {
        // This is a linear congruential step. Its upper bits are used because the low ones repeat
        // quickly, and taking them modulo 255 keeps every byte at or below 0xFE.
        state = state * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>((state >> 16) % 255);
    }
    return bytes;
}

int MaxChannelDifference(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b)
{
    if (a.size() != b.size())
        return 256;
    int worst = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        for (int shift = 0; shift < 24; shift += 8) {
            const int d = std::abs(static_cast<int>((a[i] >> shift) & 0xFF) - static_cast<int>((b[i] >> shift) & 0xFF));
            worst = std::max(worst, d);
        }
    return worst;
}
