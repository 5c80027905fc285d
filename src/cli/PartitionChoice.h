// Which volume of a SOURCE a command reads: the whole source when it holds no partition table;
// otherwise the partition --partition names, or the only FAT, NTFS or exFAT one. Reads of the
// chosen partition never leave it.
#pragma once

#include "platform/PartitionTable.h"
#include "platform/VolumeSource.h"

#include <optional>
#include <string>
#include <string_view>

struct PartitionChoice {
    PartitionTable Table;
    std::optional<VolumeSource> Volume;   // the source narrowed to the chosen partition, or whole
    std::string Problem;                  // why there is none: a message with the partition list
    bool SeveralScannable = false;        // no --partition, and more than one would do
};

// Lists the partitions of whole (which holds a descriptor) and picks the volume; number is the
// --partition given, if any. A partition the table places past the source or over another one is
// never read.
PartitionChoice ChoosePartition(VolumeSource whole, std::optional<int> number);

// One line a partition, refused ones with the reason, in number order; "" without a table:
//   Partition=1 Start=1048576 Size=41943040 Type=0x0c FileSystem=FAT32
std::string PartitionLines(const PartitionTable& table);

// The value of --partition: a whole number from 1 to MaxPartitions, else nothing.
std::optional<int> ParsePartitionNumber(std::string_view text);

// "--partition needs a whole number from 1 to 256"
std::string BadPartitionNumber();
