#include "volume/MftRecord.h"

#include "platform/TextEncoding.h"
#include "volume/LittleEndian.h"

#include <algorithm>
#include <limits>

namespace {

// The update sequence protects 512-byte blocks whatever the sector size.
constexpr std::size_t FixupBlockBytes = 512;
constexpr std::uint32_t FileNameAttribute = 0x30;
constexpr std::uint32_t StandardInformationAttribute = 0x10;
constexpr std::uint32_t EndMarker = 0xFFFFFFFF;
constexpr std::uint32_t MinAttributeBytes = 0x18;       // the resident header
constexpr std::uint32_t NonResidentHeaderBytes = 0x40;
constexpr std::uint16_t InUseFlag = 0x0001;
constexpr std::uint16_t DirectoryFlag = 0x0002;
constexpr std::uint16_t CompressedFlag = 0x0001;        // of the attribute
constexpr std::uint16_t EncryptedFlag = 0x4000;

// Namespaces of a $FILE_NAME, best first: Win32 and Win32&DOS, then POSIX, then DOS.
int NameRank(std::uint8_t nameSpace)
{
    switch (nameSpace) {
    case 1:
    case 3:
        return 3;
    case 0:
        return 2;
    case 2:
        return 1;
    default:
        return 0;
    }
}

// The value of a resident attribute at position of length bytes: nothing when it lies outside.
std::optional<std::span<const std::uint8_t>> ResidentValue(std::span<const std::uint8_t> record,
                                                           std::size_t position, std::uint32_t length)
{
    const LittleEndianReader reader(record);
    const auto valueLength = reader.U32(position + 0x10);   // Offset 0x10
    const auto valueOffset = reader.U16(position + 0x14);   // Offset 0x14
    if (!valueLength || !valueOffset || *valueOffset > length || *valueLength > length - *valueOffset)
        return std::nullopt;
    return record.subspan(position + *valueOffset, *valueLength);
}

struct NameChoice {
    int Rank = 0;
    std::string Name;
};

void ReadFileName(std::span<const std::uint8_t> value, NameChoice& best)
{
    const LittleEndianReader reader(value);
    const auto units = reader.U8(0x40);      // Offset 0x40: name length in UTF-16 units
    const auto nameSpace = reader.U8(0x41);  // Offset 0x41
    if (!units || !nameSpace || *units == 0 || 0x42 + std::size_t{*units} * 2 > value.size())
        return;
    const int rank = NameRank(*nameSpace);
    if (rank <= best.Rank)
        return;
    const auto name = value.subspan(0x42, std::size_t{*units} * 2);
    std::string text = Utf16LeToUtf8(std::vector<std::uint8_t>(name.begin(), name.end()));
    if (text.find('\0') != std::string::npos)
        return;
    best = {rank, std::move(text)};
}

// The latest of count 8-byte times from offset first of an attribute's value.
std::uint64_t LatestTimeIn(std::span<const std::uint8_t> value, std::size_t first, std::size_t count)
{
    const LittleEndianReader reader(value);
    std::uint64_t latest = 0;
    for (std::size_t i = 0; i < count; ++i)
        if (const auto time = reader.U64(first + 8 * i))
            latest = std::max(latest, *time);
    return latest;
}

// The unnamed $DATA at position; false when it cannot be read whole from this record.
bool ReadData(std::span<const std::uint8_t> record, std::size_t position, std::uint32_t length, MftRecordFile& file)
{
    const LittleEndianReader reader(record);
    const std::uint8_t nonResident = *reader.U8(position + 8);   // Offset 8
    const std::uint16_t flags = *reader.U16(position + 0x0C);   // Offset 0x0C
    if (nonResident == 0) {
        const auto value = ResidentValue(record, position, length);
        if (!value)
            return false;
        file.Resident = true;
        file.Size = value->size();
        file.ResidentData.assign(value->begin(), value->end());
        return true;
    }
    if (length < NonResidentHeaderBytes)
        return false;
    const std::uint64_t firstVcn = *reader.U64(position + 0x10);    // Offset 0x10
    const std::uint64_t lastVcn = *reader.U64(position + 0x18);     // Offset 0x18
    const std::uint16_t runsOffset = *reader.U16(position + 0x20);  // Offset 0x20
    const std::uint16_t compression = *reader.U16(position + 0x22); // Offset 0x22: compression unit
    const std::uint64_t realSize = *reader.U64(position + 0x30);    // Offset 0x30
    // A list that starts past VCN 0 continues one held elsewhere (an attribute list).
    if (firstVcn != 0 || lastVcn == std::numeric_limits<std::uint64_t>::max())
        return false;
    if (runsOffset < NonResidentHeaderBytes || runsOffset >= length)
        return false;
    const auto pairs = DecodeMappingPairs(record.subspan(position + runsOffset, length - runsOffset), lastVcn + 1);
    if (!pairs || pairs->Clusters != lastVcn + 1)
        return false;
    file.Resident = false;
    file.Size = realSize;
    file.Runs = pairs->Runs;
    file.Clusters = pairs->Clusters;
    file.Sparse = pairs->Sparse;
    file.Unreadable = (flags & (CompressedFlag | EncryptedFlag)) != 0 || compression != 0;
    return true;
}

} // namespace

bool ApplyFixups(std::span<std::uint8_t> record, bool strict)
{
    const LittleEndianReader reader(record);
    const auto arrayOffset = reader.U16(4);   // Offset 4
    const auto entries = reader.U16(6);       // Offset 6: the check value and one per block
    if (!arrayOffset || !entries)
        return false;
    const std::size_t blocks = record.size() / FixupBlockBytes;
    if (*entries > blocks + 1)
        return false;
    if (strict && (*entries != blocks + 1 || blocks == 0 || std::size_t{*arrayOffset} + 1 >= record.size()))
        return false;
    for (std::size_t i = 1; i < *entries; ++i) {
        const std::size_t source = *arrayOffset + 2 * i;
        if (source + 1 >= record.size())
            return false;
        const std::size_t target = FixupBlockBytes * i - 2;
        if (strict && (record[target] != record[*arrayOffset] || record[target + 1] != record[*arrayOffset + 1]))
            return false;
        record[target] = record[source];
        record[target + 1] = record[source + 1];
    }
    return true;
}

std::optional<MappingPairs> DecodeMappingPairs(std::span<const std::uint8_t> bytes, std::uint64_t maxClusters)
{
    const LittleEndianReader reader(bytes);
    MappingPairs pairs;
    std::int64_t cluster = 0;
    std::size_t position = 0;
    while (position < bytes.size()) {
        const std::uint8_t header = bytes[position];
        if (header == 0)
            return pairs;
        const std::size_t lengthWidth = header & 0x0F;
        const std::size_t offsetWidth = header >> 4;
        if (lengthWidth == 0 || lengthWidth > 8 || offsetWidth > 8)
            return std::nullopt;
        const auto length = reader.Unsigned(position + 1, lengthWidth);
        if (!length || *length == 0 || *length > maxClusters - pairs.Clusters)
            return std::nullopt;
        if (offsetWidth == 0) {
            pairs.Sparse = true;
        } else {
            const auto distance = reader.Signed(position + 1 + lengthWidth, offsetWidth);
            if (!distance)
                return std::nullopt;
            // The cluster stays in [0, 2^63): testing before adding keeps the sum from overflowing.
            if ((*distance > 0 && cluster > std::numeric_limits<std::int64_t>::max() - *distance)
                || cluster + *distance < 0)
                return std::nullopt;
            cluster += *distance;
            pairs.Runs.push_back({static_cast<std::uint64_t>(cluster), *length});
        }
        pairs.Clusters += *length;
        position += 1 + lengthWidth + offsetWidth;
    }
    return std::nullopt;   // no end mark inside the bytes
}

std::optional<MftRecordFile> ParseMftRecord(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < FixupBlockBytes || bytes.size() % FixupBlockBytes != 0)
        return std::nullopt;
    if (bytes[0] != 'F' || bytes[1] != 'I' || bytes[2] != 'L' || bytes[3] != 'E')
        return std::nullopt;
    std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
    const std::span<const std::uint8_t> record(copy);
    if (!ApplyFixups(copy, true))
        return std::nullopt;

    const LittleEndianReader reader(record);
    const std::uint16_t firstAttribute = *reader.U16(0x14);   // Offset 0x14
    const std::uint16_t flags = *reader.U16(0x16);            // Offset 0x16
    const std::uint32_t bytesInUse = *reader.U32(0x18);       // Offset 0x18
    const std::uint64_t baseRecord = *reader.U64(0x20);       // Offset 0x20: file reference
    if (bytesInUse > record.size() || firstAttribute < 0x28 || firstAttribute > bytesInUse)
        return std::nullopt;

    MftRecordFile file;
    file.InUse = (flags & InUseFlag) != 0;
    file.IsDirectory = (flags & DirectoryFlag) != 0;
    file.IsExtension = (baseRecord & 0x0000FFFFFFFFFFFFull) != 0;
    file.Sequence = *reader.U16(0x10);                        // Offset 0x10

    NameChoice name;
    bool dataSeen = false;
    // Every step moves on by at least MinAttributeBytes inside bytesInUse: the walk ends.
    std::size_t position = firstAttribute;
    while (position + 8 <= bytesInUse) {
        const std::uint32_t type = *reader.U32(position);          // Offset 0
        if (type == EndMarker)
            break;
        const std::uint32_t length = *reader.U32(position + 4);    // Offset 4
        if (length < MinAttributeBytes || length > bytesInUse - position)
            break;
        const std::uint8_t nameLength = *reader.U8(position + 9);  // Offset 9: attribute name
        const std::uint8_t nonResident = *reader.U8(position + 8);
        if (type == FileNameAttribute && nonResident == 0) {
            if (const auto value = ResidentValue(record, position, length)) {
                ReadFileName(*value, name);
                // Offsets 0x08..0x20: created, modified, record changed, read.
                file.LatestTime = std::max(file.LatestTime, LatestTimeIn(*value, 0x08, 4));
            }
        } else if (type == StandardInformationAttribute && nonResident == 0) {
            // Offsets 0x00..0x18: created, modified, record changed, read.
            if (const auto value = ResidentValue(record, position, length))
                file.LatestTime = std::max(file.LatestTime, LatestTimeIn(*value, 0x00, 4));
        } else if (type == DataAttributeType && nameLength == 0 && !dataSeen) {
            dataSeen = true;
            file.HasData = ReadData(record, position, length, file);
        }
        position += length;
    }
    file.Name = std::move(name.Name);
    return file;
}
