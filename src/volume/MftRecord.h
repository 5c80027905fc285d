// NTFS file records taken apart: the update sequence (fix-ups), the attribute walk, the
// $FILE_NAME and unnamed $DATA of a record, and run lists. Pure; never reads outside a record.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The type of a file's data attribute ($DATA).
inline constexpr std::uint32_t DataAttributeType = 0x80;

// One run of a non-resident attribute, in logical clusters.
struct MftRun {
    std::uint64_t FirstCluster = 0;
    std::uint64_t Clusters = 0;
};

// What one file record says of its file, as far as recovery cares.
struct MftRecordFile {
    bool InUse = false;
    bool IsDirectory = false;
    bool IsExtension = false;            // an extension record of another file's base record
    std::string Name;                    // UTF-8; empty when the record has no usable $FILE_NAME
    bool HasData = false;                // an unnamed $DATA starting at VCN 0 was read whole
    bool Resident = false;
    bool Sparse = false;                 // the run list has a sparse run
    bool Unreadable = false;             // compressed or encrypted: the clusters are not the bytes
    std::uint64_t Size = 0;              // real size of the unnamed $DATA
    std::vector<MftRun> Runs;            // non-resident: in file order, sparse runs left out
    std::uint64_t Clusters = 0;          // non-resident: the clusters the run list covers
    std::vector<std::uint8_t> ResidentData;
    std::uint16_t Sequence = 0;          // the record's sequence number
    // The latest of the times its $STANDARD_INFORMATION and $FILE_NAME attributes hold (NTFS
    // time, 100 ns units since 1601); 0 when it has none.
    std::uint64_t LatestTime = 0;
};

// The update sequence of a file record: puts back the last two bytes of every 512-byte block.
// False when the array lies outside the record or has more entries than the record has blocks;
// with strict, also when it does not cover every block or a block's last two bytes differ from
// the update sequence number (a torn or foreign record).
bool ApplyFixups(std::span<std::uint8_t> record, bool strict);

// Takes one whole file record apart (on a copy: the fix-ups are applied to it). Nothing when the
// signature or the fix-ups are not valid or the record's header does not fit; an attribute that
// does not fit ends the walk, and what it held counts as missing. Never reads outside record.
std::optional<MftRecordFile> ParseMftRecord(std::span<const std::uint8_t> record);

// A decoded run list (mapping pairs).
struct MappingPairs {
    std::vector<MftRun> Runs;        // in file order, sparse runs left out
    bool Sparse = false;             // a run without a cluster (reads as zeros) was left out
    std::uint64_t Clusters = 0;      // the virtual clusters the list covers, sparse runs included
};

// Decodes the run list in bytes up to its end mark. Nothing when it is damaged: it runs off its
// bytes, has a length of 0 or a field wider than 8 bytes, a cluster below 0, or more than
// maxClusters clusters in all.
std::optional<MappingPairs> DecodeMappingPairs(std::span<const std::uint8_t> bytes, std::uint64_t maxClusters);
