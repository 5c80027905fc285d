// Reading and writing whole files, and a slice of a volume image, for checks on what the code
// under test wrote or read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// The whole file; empty when it cannot be read.
Bytes ReadFileBytes(const std::filesystem::path& path);
std::string ReadFileText(const std::filesystem::path& path);

// Up to count bytes from offset; fewer at the end of the file.
Bytes ReadFileRange(const std::filesystem::path& path, std::uint64_t offset, std::size_t count);

// The names in folder, sorted.
std::vector<std::string> Listing(const std::filesystem::path& folder);

// Replaces the file, creating its folder when missing.
void WriteFileBytes(const std::filesystem::path& path, const Bytes& bytes);
void WriteFileText(const std::filesystem::path& path, const std::string& text);
