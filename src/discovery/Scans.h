// The scans of the Find command: over the free clusters of a FAT16/FAT32 volume, of an exFAT
// volume, and of an NTFS volume. Both read the volume they are given only, hand every
// candidate to the host, and end when the volume is walked or a stop was confirmed.
#pragma once

#include "discovery/ScanHost.h"
#include "volume/Unit0.h"

// With readAhead, a thread of its own reads the runs ahead of the walk (ReadAhead); the steps,
// the finds and what the host sees are the same either way.

// Walks cluster numbers from 2 below TotalClusters - 8 through FatImage; at every free cluster it
// reads the free run there (up to 32 clusters) and offers its first signature. Needs a loaded FAT
// layout; a volume of 8 clusters or fewer (or of unknown size) scans nothing. Never throws.
void FATFind(const OpenVolume& volume, ScanHost& host, bool readAhead = false);

// FATFind's walk on exFAT, with the allocation bitmap as the free test: the same runs, the same
// first signature per run, the same end bound. Needs a loaded exFAT layout. Never throws.
void ExFATFind(const OpenVolume& volume, ScanHost& host, bool readAhead = false);

// Walks ClusterBitmap byte by byte from byte 3; at every byte of eight free clusters it reads a
// chunk of up to 256 clusters and offers its first signature. Needs a loaded cluster bitmap; a
// bitmap of 8 bytes or fewer scans nothing. Never throws.
void NTFSFind(const OpenVolume& volume, ScanHost& host, bool readAhead = false);
