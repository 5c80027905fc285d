#include "volume/FatDirectory.h"

#include "platform/TextEncoding.h"
#include "volume/LittleEndian.h"
#include "volume/ShortNameLetters.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

namespace {

constexpr std::size_t EntryBytes = 32;
constexpr std::uint8_t DeletedMark = 0xE5;
constexpr std::uint8_t LongNameAttributes = 0x0F;
constexpr std::uint8_t VolumeLabel = 0x08;
constexpr std::uint8_t DirectoryAttribute = 0x10;
constexpr std::uint8_t ReservedAttributes = 0xC0;
constexpr std::size_t MaxLongNamePieces = 20;   // 255 characters at 13 a piece

using Entry = std::span<const std::uint8_t, EntryBytes>;

bool IsLongNamePiece(Entry entry)
{
    return (entry[11] & 0x3F) == LongNameAttributes;   // Offset 11: attributes
}

// The short-name checksum of the 11 name bytes, with the first byte given separately: a deleted
// entry lost it.
std::uint8_t ShortNameChecksum(std::uint8_t first, Entry entry)
{
    std::uint8_t sum = first;
    for (std::size_t i = 1; i < 11; ++i)
        sum = static_cast<std::uint8_t>(((sum & 1) << 7) + (sum >> 1) + entry[i]);
    return sum;
}

// The first byte that gives the checksum: each step of the sum is a bijection, so there is
// exactly one.
std::uint8_t FirstByteFor(std::uint8_t checksum, Entry entry)
{
    for (unsigned first = 0; first < 256; ++first)
        if (ShortNameChecksum(static_cast<std::uint8_t>(first), entry) == checksum)
            return static_cast<std::uint8_t>(first);
    return 0;   // not reached
}

// One piece of a long name: its 13 UTF-16 units in order.
std::array<std::uint16_t, 13> PieceUnits(Entry entry)
{
    static constexpr std::array<std::size_t, 13> offsets{1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
    std::array<std::uint16_t, 13> units{};
    for (std::size_t i = 0; i < offsets.size(); ++i)
        units[i] = static_cast<std::uint16_t>(entry[offsets[i]] | (entry[offsets[i] + 1] << 8));
    return units;
}

// Whether a short name that begins with byte first fits a long name that begins with unit: the
// short name is made from the long one upper-cased, after leading dots and spaces, with "_" for
// what the short-name alphabet lacks. A letter or digit stays itself; for other characters the
// code page decides, so only bytes no short name can hold are refused.
bool FirstLetterFits(std::uint8_t first, std::uint16_t unit)
{
    if (unit >= 'a' && unit <= 'z')
        return first == unit - 'a' + 'A';
    if ((unit >= 'A' && unit <= 'Z') || (unit >= '0' && unit <= '9'))
        return first == unit;
    static constexpr std::string_view never = "\"*+,./:;<=>?[\\]|";
    if (first == 0x05)
        return true;   // a short name beginning with byte 0xE5 stores it as 0x05
    return first > 0x20 && first != 0x7F && first != 0xE5 && !(first >= 'a' && first <= 'z')
        && never.find(static_cast<char>(first)) == std::string_view::npos;
}

struct LongName {
    std::string Name;
    std::uint8_t ShortFirstByte = 0;   // the short name's lost first byte, as the checksum implies
};

// The long name whose pieces stand right before the short entry at index, when they belong to it:
// every piece carries the short name's checksum, the pieces count up from 1 (a deleted piece lost
// its number, which then stands as 0xE5), only the last holds the end of the name, and the short
// name's lost first byte that the checksum implies fits the long name's first letter.
std::optional<LongName> LongNameBefore(std::span<const std::uint8_t> directory, std::size_t index)
{
    const Entry shortEntry = directory.subspan(index * EntryBytes).first<EntryBytes>();
    std::vector<std::uint16_t> units;
    std::optional<std::uint8_t> checksum;
    bool ended = false;
    std::size_t pieces = 0;
    for (std::size_t at = index; at-- > 0 && pieces < MaxLongNamePieces && !ended;) {
        const Entry piece = directory.subspan(at * EntryBytes).first<EntryBytes>();
        if (!IsLongNamePiece(piece) || piece[0] == 0)
            break;
        if (checksum && piece[13] != *checksum)   // Offset 13: checksum
            break;
        const std::uint8_t order = piece[0];
        if (order != DeletedMark && (order & 0x3F) != pieces + 1)
            return std::nullopt;                   // numbered, but out of order
        checksum = piece[13];
        ++pieces;
        for (const std::uint16_t unit : PieceUnits(piece)) {
            if (ended) {
                if (unit != 0xFFFF)
                    return std::nullopt;           // the padding after the end must be 0xFFFF
            } else if (unit == 0) {
                ended = true;
            } else {
                units.push_back(unit);
            }
        }
        // A numbered last piece says so; a deleted one can only be told by its end mark.
        if (order != DeletedMark && (order & 0x40) != 0)
            break;
    }
    if (pieces == 0 || units.empty())
        return std::nullopt;

    std::size_t lead = 0;
    while (lead < units.size() && (units[lead] == '.' || units[lead] == ' '))
        ++lead;
    const std::uint8_t shortFirst = FirstByteFor(*checksum, shortEntry);
    if (lead == units.size() || !FirstLetterFits(shortFirst, units[lead]))
        return std::nullopt;

    std::vector<std::uint8_t> bytes;
    bytes.reserve(units.size() * 2);
    for (const std::uint16_t unit : units) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return LongName{Utf16LeToUtf8(bytes), shortFirst};
}

// The short name of a deleted entry, its lost first letter given or shown as "_". Bytes outside
// ASCII are in an unknown code page: shown as "_" too, so the name stays valid UTF-8.
std::string ShortName(Entry entry, std::optional<std::uint8_t> first = std::nullopt)
{
    const std::uint8_t caseFlags = entry[12];   // Offset 12: lower-case base (0x08) and extension (0x10)
    auto part = [&](std::size_t from, std::size_t count, bool lower) {
        std::string text;
        for (std::size_t i = from; i < from + count; ++i) {
            char c = entry[i] < 0x20 || entry[i] >= 0x7F || entry[i] == '/' ? '_' : static_cast<char>(entry[i]);
            if (lower && c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            text.push_back(c);
        }
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        return text;
    };
    std::string base = part(0, 8, (caseFlags & 0x08) != 0);
    if (base.empty())
        return {};
    base[0] = '_';
    if (first) {
        const bool lower = (caseFlags & 0x08) != 0 && *first >= 'A' && *first <= 'Z';
        base[0] = static_cast<char>(lower ? *first - 'A' + 'a' : *first);
    }
    const std::string extension = part(8, 3, (caseFlags & 0x10) != 0);
    return extension.empty() ? base : base + "." + extension;
}

std::uint32_t StartCluster(Entry entry, bool fat32)
{
    const LittleEndianReader reader(entry);
    const std::uint32_t low = *reader.U16(0x1A);                  // Offset 0x1A
    const std::uint32_t high = fat32 ? *reader.U16(0x14) : 0u;    // Offset 0x14: FAT32 only
    return (high << 16) | low;
}

bool IsDotEntry(Entry entry, std::size_t dots)
{
    for (std::size_t i = 0; i < 11; ++i)
        if (entry[i] != (i < dots ? '.' : ' '))
            return false;
    return true;
}

ShortNameBytes NameBytes(Entry entry, std::uint8_t first)
{
    ShortNameBytes name{};
    std::copy(entry.begin(), entry.begin() + 11, name.begin());
    name[0] = first;
    return name;
}

// A deleted entry without a long name, whose first letter the names beside it may tell.
struct LostLetter {
    std::size_t Deleted = 0;   // its place in the listing
    std::size_t Index = 0;     // its entry in the directory
};

} // namespace

DirectoryListing ParseDirectoryEntries(std::span<const std::uint8_t> directory, bool fat32)
{
    DirectoryListing listing;
    std::vector<ShortNameBytes> known;
    std::vector<LostLetter> lost;
    const std::size_t count = directory.size() / EntryBytes;
    for (std::size_t index = 0; index < count; ++index) {
        const Entry entry = directory.subspan(index * EntryBytes).first<EntryBytes>();
        const std::uint8_t first = entry[0];
        const std::uint8_t attributes = entry[11];
        if (first == 0)
            break;                                  // never used: nothing follows
        if (IsLongNamePiece(entry) || (attributes & (VolumeLabel | ReservedAttributes)) != 0)
            continue;
        const bool isDirectory = (attributes & DirectoryAttribute) != 0;
        if (first != DeletedMark) {
            if (!IsDotEntry(entry, 1) && !IsDotEntry(entry, 2))
                known.push_back(NameBytes(entry, first));
            if (isDirectory && !IsDotEntry(entry, 1) && !IsDotEntry(entry, 2)) {
                const std::uint32_t start = StartCluster(entry, fat32);
                if (start >= 2)
                    listing.Subdirectories.push_back(start);
            }
            continue;
        }
        DeletedDirectoryEntry deleted;
        if (auto longName = LongNameBefore(directory, index)) {
            deleted.Name = std::move(longName->Name);
            known.push_back(NameBytes(entry, longName->ShortFirstByte));
        } else {
            deleted.Name = ShortName(entry);
            if (!deleted.Name.empty())
                lost.push_back({listing.Deleted.size(), index});
        }
        if (deleted.Name.empty())
            continue;
        deleted.StartCluster = StartCluster(entry, fat32);
        deleted.Size = *LittleEndianReader(entry).U32(0x1C);   // Offset 0x1C: size in bytes
        deleted.IsDirectory = isDirectory;
        listing.Deleted.push_back(std::move(deleted));
    }
    // Known only once the whole folder is read: a live IMG_0050 may follow a deleted _MG_0041.
    std::vector<ShortNameBytes> lostNames;
    for (const LostLetter& name : lost)
        lostNames.push_back(NameBytes(directory.subspan(name.Index * EntryBytes).first<EntryBytes>(), 0));
    const auto letters = FirstLettersFromNeighbours(lostNames, known);
    for (std::size_t i = 0; i < lost.size(); ++i)
        if (letters[i])
            listing.Deleted[lost[i].Deleted].Name =
                ShortName(directory.subspan(lost[i].Index * EntryBytes).first<EntryBytes>(), letters[i]);
    return listing;
}

bool LooksLikeDirectoryStart(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < 2 * EntryBytes)
        return false;
    const Entry dot = bytes.first<EntryBytes>();
    const Entry dotDot = bytes.subspan(EntryBytes).first<EntryBytes>();
    return IsDotEntry(dot, 1) && (dot[11] & DirectoryAttribute) != 0
        && IsDotEntry(dotDot, 2) && (dotDot[11] & DirectoryAttribute) != 0;
}
