// The NTFS layout: the cluster allocation bitmap ($Bitmap, file record 6 of the MFT), found
// through the boot sector and read whole into memory for the scan.
//
// The reader is laid out for 512-byte sectors and 1024-byte file records. Every field of the
// record is read through a bounds-checked reader: a damaged record is refused, never read past.
#include "volume/Unit0.h"

#include "platform/DriveInfo.h"
#include "volume/BootSector.h"
#include "volume/LittleEndian.h"
#include "volume/MftRecord.h"

#include <algorithm>
#include <array>
#include <optional>

namespace {

constexpr std::size_t SectorBytes = 512;
constexpr std::size_t RecordBytes = 1024;
constexpr std::uint32_t BitmapRecordSectors = 12;   // record 6 = 12 sectors into the MFT

using Record = std::array<std::uint8_t, RecordBytes>;

// Offset of the run list of the last data attribute before an attribute type above 0x80.
std::optional<std::size_t> FindDataRunList(const Record& record)
{
    const LittleEndianReader reader(record);
    std::size_t position = *reader.U16(0x14);           // Offset 0x14: first attribute
    std::optional<std::size_t> dataAttribute;
    while (true) {
        if (position >= RecordBytes)
            return std::nullopt;                         // the walk left the record
        const std::uint8_t type = record[position];     // Offset 0: low byte of the type
        if (type > DataAttributeType)
            break;
        if (type == DataAttributeType)
            dataAttribute = position;
        const auto length = reader.U16(position + 4);   // Offset 4: attribute length
        if (!length || *length == 0)
            return std::nullopt;
        position += *length;
    }
    if (!dataAttribute)
        return std::nullopt;
    const auto runListOffset = reader.U16(*dataAttribute + 0x20);   // Offset 0x20
    if (!runListOffset || *dataAttribute + *runListOffset >= RecordBytes)
        return std::nullopt;
    return *dataAttribute + *runListOffset;
}

// The run length: L bytes, unsigned; one that needs more than 32 bits counts as 0.
std::uint32_t RunLength(const Record& record, std::size_t at, std::size_t width)
{
    std::uint32_t length = 0;
    for (std::size_t i = 0; i < width; ++i) {
        const std::uint8_t byte = record[at + i];
        if (i < 4)
            length |= std::uint32_t{byte} << (8 * i);
        else if (byte != 0)
            return 0;
    }
    return length;
}

struct RunListLimits {
    std::uint64_t MaxClusters;      // of the bitmap file as a whole
    std::uint32_t SectorsPerCluster;
};

// Decodes the run list at start. The list is cut before the first run that does not fit: one
// that runs off the record, has an offset wider than 8 bytes, or starts at a sector at or past
// SectorIndexLimit. The run that reaches limits.MaxClusters is shortened to end there,
// and the list ends with it: a raised length field cannot make the bitmap longer than the volume
// needs, while the clusters it does need are still read.
std::vector<DataRun> DecodeRunList(const Record& record, std::size_t start, const RunListLimits& limits)
{
    const LittleEndianReader reader(record);
    std::vector<DataRun> runs;
    std::int64_t cluster = 0;
    std::uint64_t total = 0;
    std::size_t position = start;
    while (position < RecordBytes && total < limits.MaxClusters) {
        const std::uint8_t header = record[position];
        if (header == 0)
            break;
        const std::size_t lengthWidth = header & 0x0F;
        const std::size_t offsetWidth = header >> 4;
        if (position + 1 + lengthWidth + offsetWidth > RecordBytes)
            break;
        const std::uint32_t length = RunLength(record, position + 1, lengthWidth);
        if (offsetWidth == 0)
            break;                                      // sparse: the bitmap ends here
        if (offsetWidth > 8)
            break;
        // The cluster so far lies below SectorIndexLimit, so a distance outside +-SectorIndexLimit
        // leaves the range anyway; testing it first keeps the 64-bit sum from overflowing.
        const std::int64_t distance = *reader.Signed(position + 1 + lengthWidth, offsetWidth);
        constexpr auto Reach = static_cast<std::int64_t>(SectorIndexLimit);
        if (distance >= Reach || distance <= -Reach)
            break;
        cluster += distance;
        if (cluster < 0 || static_cast<std::uint64_t>(cluster) * limits.SectorsPerCluster >= SectorIndexLimit)
            break;
        if (lengthWidth == 0)
            break;
        const auto kept = static_cast<std::uint32_t>(std::min<std::uint64_t>(length, limits.MaxClusters - total));
        runs.push_back({static_cast<std::uint64_t>(cluster), kept});
        total += kept;
        position += 1 + lengthWidth + offsetWidth;
    }
    return runs;
}

// The longest bitmap the volume can need, in bytes: one bit per cluster of the volume, rounded up
// to whole bytes. Without a known size, no more than the clusters of 2^32 sectors: a run list
// alone must not make the program hold gigabytes.
std::uint64_t BitmapBytesNeeded(const VolumeSource& source, std::uint64_t clusterBytes, std::uint32_t sectorsPerCluster)
{
    constexpr std::uint64_t UnknownSizeSectors = std::uint64_t{1} << 32;
    std::uint64_t clusters = (UnknownSizeSectors + sectorsPerCluster - 1) / sectorsPerCluster;
    const std::int64_t volumeBytes = DriveTotalSize(source);
    if (volumeBytes >= 0)
        clusters = static_cast<std::uint64_t>(volumeBytes) / clusterBytes;
    return (clusters + 7) / 8;
}

} // namespace

bool LoadClusterBitmap(const VolumeSource& source, VolumeLayout& layout)
{
    layout.ClusterBitmapLength = 0;
    // The record buffer, the update sequence and "record 6 = 12 sectors on" all assume 512.
    if (layout.BytesPerSector != static_cast<std::int32_t>(SectorBytes) || layout.SectorsPerCluster <= 0)
        return false;
    const auto sectorsPerCluster = static_cast<std::uint32_t>(layout.SectorsPerCluster);

    const auto boot = ReadBootSector(source);
    if (!boot)
        return false;
    const std::uint64_t mftCluster = boot->MftCluster;
    // A record past any real device is a damaged field: refuse it.
    if (mftCluster >= SectorIndexLimit)
        return false;
    const std::uint64_t recordSector = layout.NtfsClusterToSector(mftCluster) + BitmapRecordSectors;
    if (recordSector >= SectorIndexLimit)
        return false;
    Record record{};
    if (!ReadVolumeSectors(source, layout, recordSector, record.data(), static_cast<std::int32_t>(RecordBytes)))
        return false;

    // Only "FI" of the signature is looked at.
    if (record[0] != 0x46 || record[1] != 0x49)
        return false;
    // The bytes being replaced are not compared with the check value: a torn record still counts.
    if (!ApplyFixups(record, false))
        return false;
    const auto runListStart = FindDataRunList(record);
    if (!runListStart)
        return false;

    const std::uint64_t clusterBytes = std::uint64_t{sectorsPerCluster} * SectorBytes;
    const std::uint64_t needed = BitmapBytesNeeded(source, clusterBytes, sectorsPerCluster);
    const std::vector<DataRun> runs
        = DecodeRunList(record, *runListStart, {(needed + clusterBytes - 1) / clusterBytes, sectorsPerCluster});
    std::uint64_t totalClusters = 0;
    for (const DataRun& run : runs)
        totalClusters += run.Length;
    if (totalClusters == 0)
        return false;

    // The bitmap file holds whole clusters; the walk and the buffer end where the volume does.
    layout.ClusterBitmapLength = std::min(totalClusters * clusterBytes, needed);
    layout.ClusterBitmap.assign(static_cast<std::size_t>(layout.ClusterBitmapLength), 0);
    layout.DataRuns = runs;

    // A run that cannot be read stays zero: its clusters look free. The bitmap of a very large
    // volume outgrows one read's signed 32-bit count, so a run is read in pieces of whole clusters.
    const std::uint64_t pieceBytes = std::uint64_t{1} << 30;
    std::uint64_t fill = 0;
    for (const DataRun& run : runs) {
        const std::uint64_t bytes = std::min(run.Length * clusterBytes, layout.ClusterBitmapLength - fill);
        for (std::uint64_t done = 0; done < bytes; done += pieceBytes)
            ReadVolumeSectors(source, layout, layout.NtfsClusterToSector(run.StartCluster) + done / SectorBytes,
                              layout.ClusterBitmap.data() + fill + done,
                              static_cast<std::int32_t>(std::min(pieceBytes, bytes - done)));
        fill += bytes;
    }
    return true;
}

std::uint64_t VolumeLayout::NtfsClusterToSector(std::uint64_t cluster) const
{
    return cluster * static_cast<std::uint32_t>(SectorsPerCluster);
}
