#include "platform/PartitionTable.h"

#include "platform/BlkidProbe.h"
#include "platform/FileSystemName.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>

namespace {

constexpr std::uint64_t BlkidSectorBytes = 512;   // libblkid counts partitions in 512-byte units

std::string TypeText(blkid_partition entry)
{
    if (const char* guid = blkid_partition_get_type_string(entry); guid != nullptr && *guid != '\0') {
        std::string text(guid);
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return text;
    }
    char text[8];
    std::snprintf(text, sizeof text, "0x%02x", static_cast<unsigned>(blkid_partition_get_type(entry)) & 0xFFu);
    return text;
}

// The entry in bytes; nothing when its numbers are negative or do not fit 64 bits as bytes.
bool EntryBytes(blkid_partition entry, std::uint64_t& start, std::uint64_t& size)
{
    const blkid_loff_t first = blkid_partition_get_start(entry);
    const blkid_loff_t length = blkid_partition_get_size(entry);
    constexpr std::uint64_t limit = UINT64_MAX / BlkidSectorBytes;
    if (first < 0 || length < 0 || static_cast<std::uint64_t>(first) > limit || static_cast<std::uint64_t>(length) > limit)
        return false;
    start = static_cast<std::uint64_t>(first) * BlkidSectorBytes;
    size = static_cast<std::uint64_t>(length) * BlkidSectorBytes;
    return true;
}

// Moves every partition that shares bytes with another into refused, both of each pair: which of
// the two the table got wrong cannot be told.
void RefuseOverlaps(std::vector<Partition>& partitions, std::vector<RefusedPartition>& refused)
{
    std::vector<bool> overlaps(partitions.size(), false);
    for (std::size_t a = 0; a < partitions.size(); ++a)
        for (std::size_t b = a + 1; b < partitions.size(); ++b) {
            const Partition& p = partitions[a];
            const Partition& q = partitions[b];
            if (p.Start < q.Start + q.Size && q.Start < p.Start + p.Size)
                overlaps[a] = overlaps[b] = true;
        }
    std::vector<Partition> kept;
    for (std::size_t i = 0; i < partitions.size(); ++i) {
        if (overlaps[i])
            refused.push_back(RefusedPartition{partitions[i], PartitionFault::Overlaps});
        else
            kept.push_back(partitions[i]);
    }
    partitions = std::move(kept);
}

// A volume written to the whole source (a card formatted without a table, a volume image) ends its
// boot sector in 0x55AA as an MBR does, and an exFAT one carries boot code where an MBR keeps its
// entries: libblkid would take either for a table.
bool StartsWithVolume(int descriptor, std::uint64_t size)
{
    return !ProbeFileSystemNameAt(descriptor, 0, size, true).empty();
}

} // namespace

PartitionTable ListPartitions(int descriptor)
{
    PartitionTable table;
    const BlkidProbe probe(blkid_new_probe());
    if (!probe || blkid_probe_set_device(probe.get(), descriptor, 0, 0) != 0)
        return table;
    const blkid_loff_t sourceSize = blkid_probe_get_size(probe.get());
    if (sourceSize <= 0 || StartsWithVolume(descriptor, static_cast<std::uint64_t>(sourceSize)))
        return table;
    blkid_probe_enable_superblocks(probe.get(), 0);
    blkid_probe_enable_partitions(probe.get(), 1);
    const blkid_partlist list = blkid_probe_get_partitions(probe.get());
    const blkid_parttable root = list != nullptr ? blkid_partlist_get_table(list) : nullptr;
    if (root == nullptr)
        return table;
    if (const char* scheme = blkid_parttable_get_type(root))
        table.Scheme = scheme;

    const int count = std::min(blkid_partlist_numof_partitions(list), MaxPartitions);
    for (int i = 0; i < count; ++i) {
        const blkid_partition entry = blkid_partlist_get_partition(list, i);
        // An extended partition only holds the logical ones; a table nested in a partition (a BSD
        // label) describes that partition's inside, not the source.
        if (entry == nullptr || blkid_partition_is_extended(entry) || blkid_partition_get_table(entry) != root)
            continue;
        Partition partition;
        partition.Number = blkid_partition_get_partno(entry);
        partition.Type = TypeText(entry);
        const bool sane = EntryBytes(entry, partition.Start, partition.Size);
        const auto end = static_cast<std::uint64_t>(sourceSize);
        if (!sane || partition.Size == 0 || partition.Start >= end || partition.Size > end - partition.Start)
            table.Refused.push_back(RefusedPartition{partition, PartitionFault::PastSource});
        else
            table.Partitions.push_back(partition);
    }
    RefuseOverlaps(table.Partitions, table.Refused);
    for (Partition& partition : table.Partitions)
        partition.FileSystem = ProbeFileSystemNameAt(descriptor, partition.Start, partition.Size);
    return table;
}
