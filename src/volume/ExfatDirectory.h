// One exFAT directory taken apart into its file entry sets: the deleted ones with their full
// names, and the live ones so a caller can walk into subdirectories. Pure: bytes in, entries out;
// never reads outside the bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct ExfatFileEntry {
    std::string Name;                   // UTF-8; unpaired surrogates as U+FFFD
    std::uint64_t DataLength = 0;       // bytes allocated to the file's data
    std::uint64_t ValidDataLength = 0;  // bytes written; the rest reads as zeros
    std::uint32_t FirstCluster = 0;     // 0 when no cluster was ever allocated
    bool NoFatChain = false;            // the data is one run from FirstCluster
    bool IsDirectory = false;
    std::size_t EntryIndex = 0;         // the File entry's position, in 32-byte entries
};

struct ExfatDirectoryListing {
    std::vector<ExfatFileEntry> Deleted;   // InUse clear, in entry order
    std::vector<ExfatFileEntry> Live;      // InUse set, in entry order
};

// The file entry sets of a directory's bytes (its clusters in order), up to the end-of-directory
// mark. A set counts only when it is whole inside the bytes, its entries stand in the order File,
// Stream Extension, File Name... with one InUse state, and its checksum matches; a damaged set is
// skipped and the entries after its first are read again on their own.
ExfatDirectoryListing ParseExfatDirectory(std::span<const std::uint8_t> directory);

// The entry-set checksum of a File entry and its secondaries (bytes 2 and 3 of the first entry,
// where the sum is kept, left out).
std::uint16_t ExfatEntrySetChecksum(std::span<const std::uint8_t> entrySet);
