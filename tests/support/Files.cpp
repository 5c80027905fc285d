/*
 * Reads and writes whole files through binary streams, so no newline translation takes place. A
 * file that cannot be opened reads as empty, and writes create missing parent folders.
 */
#include "support/Files.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

Bytes ReadFileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ReadFileText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes ReadFileRange(const fs::path& path, std::uint64_t offset, std::size_t count)
{
    // The buffer is sized to count, then cut to what was read: a 10-byte file read at offset 8 for
    // 4 bytes gives 2 bytes, and an offset past the end gives none.
    Bytes bytes(count);
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

namespace {

void WriteFile(const fs::path& path, const char* data, std::size_t size)
{
    // A bare file name has no parent, so no folder is created.
    if (path.has_parent_path())
        fs::create_directories(path.parent_path());
    // Truncated, so a shorter write leaves no old tail behind.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data, static_cast<std::streamsize>(size));
}

} // namespace

void WriteFileBytes(const fs::path& path, const Bytes& bytes)
{
    WriteFile(path, reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void WriteFileText(const fs::path& path, const std::string& text)
{
    WriteFile(path, text.data(), text.size());
}

std::vector<std::string> Listing(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // directory_iterator gives no set order, so the names are sorted to allow stable comparisons.
    std::sort(names.begin(), names.end());
    return names;
}
