#include "volume/ExfatDirectory.h"

#include "platform/TextEncoding.h"
#include "volume/ExfatLayout.h"
#include "volume/LittleEndian.h"

#include <optional>

namespace {

constexpr std::uint8_t InUseBit = 0x80;
constexpr std::uint8_t FileType = 0x05;             // with InUse: 0x85
constexpr std::uint8_t StreamExtensionType = 0x40;  // 0xC0
constexpr std::uint8_t FileNameType = 0x41;         // 0xC1
constexpr std::uint8_t SecondaryCategory = 0x40;    // TypeCategory bit: a secondary entry
constexpr std::uint16_t FileDirectoryAttribute = 0x10;
constexpr std::uint8_t NoFatChainFlag = 0x02;
constexpr std::size_t UnitsPerNameEntry = 15;

// The sum over the set's bytes as ExfatEntrySetChecksum takes it, each entry's type byte read
// with InUse set when asLive: deleting a file clears InUse in every entry of its set but leaves
// the sum as it was written, over the live types.
std::uint16_t SetChecksum(std::span<const std::uint8_t> set, bool asLive)
{
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i < set.size(); ++i) {
        if (i == 2 || i == 3)
            continue;
        const std::uint8_t byte = asLive && i % ExfatEntryBytes == 0 ? static_cast<std::uint8_t>(set[i] | InUseBit) : set[i];
        sum = static_cast<std::uint16_t>(((sum & 1) ? 0x8000 : 0) + (sum >> 1) + byte);
    }
    return sum;
}

std::uint8_t TypeOf(std::span<const std::uint8_t> directory, std::size_t index)
{
    return directory[index * ExfatEntryBytes];
}

// The entry set whose File entry stands at index, when it is sound.
std::optional<ExfatFileEntry> EntrySetAt(std::span<const std::uint8_t> directory, std::size_t index, std::size_t count,
                                         bool& inUse, std::size_t& entries)
{
    const LittleEndianReader file(directory.subspan(index * ExfatEntryBytes, ExfatEntryBytes));
    const std::uint8_t type = *file.U8(0);
    inUse = (type & InUseBit) != 0;
    const std::size_t secondaries = *file.U8(1);                 // Offset 1: SecondaryCount
    if (secondaries < 2 || secondaries >= count - index)
        return std::nullopt;                                     // no room for stream + name, or past the bytes
    entries = secondaries + 1;
    const std::uint8_t stateBit = inUse ? InUseBit : 0;
    auto hasType = [&](std::size_t at, std::uint8_t wanted) { return TypeOf(directory, at) == (wanted | stateBit); };

    const LittleEndianReader stream(directory.subspan((index + 1) * ExfatEntryBytes, ExfatEntryBytes));
    if (!hasType(index + 1, StreamExtensionType))
        return std::nullopt;
    const std::size_t nameLength = *stream.U8(3);                // Offset 3: NameLength
    const std::size_t nameEntries = (nameLength + UnitsPerNameEntry - 1) / UnitsPerNameEntry;
    if (nameLength == 0 || nameEntries > secondaries - 1)
        return std::nullopt;
    for (std::size_t at = index + 2; at < index + entries; ++at) {
        const bool isName = at < index + 2 + nameEntries;
        const std::uint8_t entryType = TypeOf(directory, at);
        if (isName ? !hasType(at, FileNameType) : (entryType & (InUseBit | SecondaryCategory)) != (stateBit | SecondaryCategory))
            return std::nullopt;   // names first, then only secondaries of the same state
    }

    const std::span<const std::uint8_t> set = directory.subspan(index * ExfatEntryBytes, entries * ExfatEntryBytes);
    const std::uint16_t stored = *file.U16(2);                   // Offset 2: SetChecksum
    if (stored != SetChecksum(set, true) && stored != SetChecksum(set, false))
        return std::nullopt;

    std::vector<std::uint8_t> name;
    name.reserve(nameLength * 2);
    for (std::size_t unit = 0; unit < nameLength; ++unit) {
        const std::size_t entry = index + 2 + unit / UnitsPerNameEntry;
        const std::size_t offset = entry * ExfatEntryBytes + 2 + (unit % UnitsPerNameEntry) * 2;   // Offset 2: FileName
        name.push_back(directory[offset]);
        name.push_back(directory[offset + 1]);
    }

    ExfatFileEntry found;
    found.Name = Utf16LeToUtf8(name);
    found.IsDirectory = (*file.U16(4) & FileDirectoryAttribute) != 0;     // Offset 4: FileAttributes
    found.NoFatChain = (*stream.U8(1) & NoFatChainFlag) != 0;        // Offset 1: GeneralSecondaryFlags
    found.ValidDataLength = *stream.U64(8);                          // Offset 8
    found.FirstCluster = *stream.U32(20);                            // Offset 20
    found.DataLength = *stream.U64(24);                              // Offset 24
    found.EntryIndex = index;
    return found;
}

} // namespace

ExfatDirectoryListing ParseExfatDirectory(std::span<const std::uint8_t> directory)
{
    ExfatDirectoryListing listing;
    const std::size_t count = directory.size() / ExfatEntryBytes;
    for (std::size_t index = 0; index < count;) {
        const std::uint8_t type = TypeOf(directory, index);
        if (type == ExfatEndOfDirectory)
            break;
        bool inUse = false;
        std::size_t entries = 1;
        const auto entry = (type & ~InUseBit) == FileType ? EntrySetAt(directory, index, count, inUse, entries) : std::nullopt;
        if (!entry) {
            ++index;
            continue;
        }
        (inUse ? listing.Live : listing.Deleted).push_back(*entry);
        index += entries;
    }
    return listing;
}

std::uint16_t ExfatEntrySetChecksum(std::span<const std::uint8_t> entrySet)
{
    return SetChecksum(entrySet, false);
}
