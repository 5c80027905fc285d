// Running the scan of a prepared volume: the one call both front ends make between their own
// set-up (reset, lock, progress) and wind-up.
#pragma once

#include "discovery/ScanHost.h"
#include "volume/Unit0.h"

// Runs the FAT, exFAT or NTFS scan of volume, as its file-system kind says, until the volume is
// walked or a stop was confirmed. Needs a volume that PrepareFind made Ready; any other kind
// scans nothing. readAhead: the scan's reads are made ahead on a thread of their own.
void RunPreparedFind(const OpenVolume& volume, ScanHost& host, bool readAhead = false) noexcept;
