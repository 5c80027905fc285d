// Cluster numbers as the scans walk them and as a find keeps them, and how many clusters one
// read of a scan or of a restore takes.
#pragma once

#include "volume/Unit0.h"

#include <cstdint>

// A FAT cluster number, signed as the FAT layout arithmetic takes it.
using FatCluster = std::int64_t;

// A position of the NTFS scan (a byte of the cluster bitmap) or a cluster number it gives: 64-bit,
// since the bitmap of a large volume describes more than 2^31 clusters.
using NtfsClusterNumber = std::uint64_t;

// The first cluster a find keeps in the found list: 64-bit, so that a find past cluster 2^31 of
// a large volume is read back where it lies.
using FoundCluster = std::int64_t;

// An NTFS cluster number as the found list keeps it. Cluster numbers stay below SectorIndexLimit,
// so the value is never negative.
constexpr FoundCluster KeptCluster(NtfsClusterNumber cluster)
{
    return static_cast<FoundCluster>(cluster);
}

// The longest free run the FAT scan reads, and a find's run on FAT16/FAT32, in clusters.
inline constexpr std::int32_t FatRunClusters = 32;
// The longest chunk the NTFS scan reads, in bitmap bytes of eight clusters each.
inline constexpr std::int32_t NtfsChunkBitmapBytes = 32;
// A find's run on NTFS, in clusters: one longest chunk.
inline constexpr std::int32_t NtfsRunClusters = NtfsChunkBitmapBytes * 8;

constexpr std::int32_t FindRunClusters(FileSystemKind kind)
{
    return kind == FileSystemKind::Ntfs ? NtfsRunClusters : FatRunClusters;
}
