// The clusters of an exFAT file: the contiguous run of a file without a FAT chain, or its chain
// through the FAT, taken only as far as every cluster passes the caller's test (for a deleted
// file: free in the allocation bitmap). Pure: the FAT comes in as bytes.
#pragma once

#include "volume/DeletedFiles.h"
#include "volume/ExfatLayout.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

struct ExfatClusters {
    std::vector<FileExtent> Extents;   // in file order, adjacent clusters joined into one extent
    bool Complete = false;             // every cluster the length asks for was found and passed the test
};

using ExfatClusterTest = std::function<bool(std::uint64_t cluster)>;

// The clusters of a file of dataLength bytes from firstCluster. With noFatChain, the run from
// firstCluster; otherwise the chain through fat (the FAT in use, from its start: the 32-bit entry
// of cluster n at byte 4n), following no more links than the length needs. Either stops at the
// first cluster outside the heap or failing usable, at a link outside fat or the heap, at the end
// mark, or at a cluster met twice (a looping chain); what was gathered up to there is returned,
// not Complete. A file of length 0 has no clusters and is Complete.
ExfatClusters ExfatFileClusters(const ExfatLayout& layout, std::span<const std::uint8_t> fat, std::uint32_t firstCluster,
                                std::uint64_t dataLength, bool noFatChain, const ExfatClusterTest& usable);

// The clusters of a chain whose length only the FAT tells (the root directory): followed to the
// end mark, at most maxClusters, with the same stops; Complete when the end mark was reached.
ExfatClusters ExfatChainToEnd(const ExfatLayout& layout, std::span<const std::uint8_t> fat, std::uint32_t firstCluster,
                              std::uint64_t maxClusters, const ExfatClusterTest& usable);
