// The partitions of a disk or disk image: what its MBR (with extended and logical partitions) or
// GPT lists, through libblkid, each checked to lie inside the source and apart from the others.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Partition {
    int Number = 0;              // as the kernel numbers it: MBR 1-4 primary, 5 and up logical; GPT from 1
    std::uint64_t Start = 0;     // bytes from the start of the source
    std::uint64_t Size = 0;      // bytes
    std::string Type;            // MBR: the type byte as "0x0c"; GPT: the type GUID, lower case
    std::string FileSystem;      // "FAT", "FAT32", "NTFS", "exFAT", another libblkid name, or ""
};

enum class PartitionFault {
    PastSource,   // starts or ends past the end of the source, or is empty
    Overlaps,     // shares bytes with another partition
};

struct RefusedPartition {
    Partition Entry;             // FileSystem stays "": nothing is read from a refused one
    PartitionFault Fault = PartitionFault::PastSource;
};

struct PartitionTable {
    std::string Scheme;                       // "dos", "gpt", ...; "" when the source has no table
    std::vector<Partition> Partitions;        // in table order; extended containers left out
    std::vector<RefusedPartition> Refused;
};

// At most this many entries are taken from a table: more than any real disk holds (GPT's usual
// 128, the kernel's 256 minus the primaries), so a looping chain of extended boot records ends.
inline constexpr int MaxPartitions = 256;

// The partition table of the open source descriptor (read-only; neither moved nor closed). A
// source without a table, or one libblkid cannot read, lists nothing.
PartitionTable ListPartitions(int descriptor);
