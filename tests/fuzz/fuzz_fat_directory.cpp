// Fuzzes the FAT directory parser: the input is a directory's bytes, its first byte choosing
// FAT16 or FAT32 start clusters.
#include "volume/FatDirectory.h"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::span<const std::uint8_t> directory(data + 1, size - 1);
    const DirectoryListing listing = ParseDirectoryEntries(directory, (data[0] & 1) != 0);
    for (const DeletedDirectoryEntry& entry : listing.Deleted)
        if (entry.Name.empty())
            std::abort();   // a listed entry always has a name
    if (listing.Deleted.size() + listing.Subdirectories.size() > directory.size() / 32)
        std::abort();       // never more entries than the bytes hold
    LooksLikeDirectoryStart(directory);
    return 0;
}
