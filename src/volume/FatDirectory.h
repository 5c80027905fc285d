// One FAT directory taken apart: its deleted entries with their long names, and the live
// subdirectories to walk on. Pure: bytes in, entries out; never reads outside the bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// A deleted 8.3 entry of one directory, with the long name of the entries before it when they
// belong to it.
struct DeletedDirectoryEntry {
    // UTF-8. A short name's lost first letter is taken from the folder's names of the same camera
    // pattern (ShortNameLetters.h), else shown as "_".
    std::string Name;
    std::uint32_t StartCluster = 0;   // FAT32: high word as stored; FAT16: low word only
    std::uint32_t Size = 0;
    bool IsDirectory = false;
};

struct DirectoryListing {
    std::vector<DeletedDirectoryEntry> Deleted;   // files and directories, in entry order
    std::vector<std::uint32_t> Subdirectories;    // start clusters of live subdirectories, no "." / ".."
};

// The entries of a directory's bytes (every cluster of it, in chain order), up to the first
// never-used entry. A long name counts only when its checksum matches the short name and its
// pieces stand in order; otherwise the short name is used.
DirectoryListing ParseDirectoryEntries(std::span<const std::uint8_t> directory, bool fat32);

// True when bytes begin like a directory's first cluster: a "." entry and a ".." entry.
bool LooksLikeDirectoryStart(std::span<const std::uint8_t> bytes);
