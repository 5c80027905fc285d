// Thorough mode's scan: deleted picture files whose names and clusters survive, then pictures
// carved from every free cluster start and followed to their own end. Each find is recorded in
// FoundImages as a default find is, its entry carrying the thorough record, so counts,
// thumbnails and keys work unchanged.
#pragma once

#include "discovery/FoundImages.h"
#include "discovery/ScanHost.h"
#include "discovery/ThoroughRecord.h"
#include "discovery/WorkBudget.h"
#include "volume/Unit0.h"

// Scans a volume that PrepareFind made Ready, in thorough mode: first the deleted files whose
// entries or records survive and whose clusters are all still free, then every free cluster start
// not already taken by one of them. Each accepted picture is recorded in finds (RecordFind) with
// its thorough record. Emptying finds beforehand is the caller's, as for the default scan.
// Pumps the host once per cluster walked and per file read, moves the gauge over the named files'
// bytes and then the clusters walked (to 100 when the walk was not stopped), and ends once a stop
// is confirmed. Reads volume only; never throws.
// With jobs above 1 the named files, and then the carved pictures, are graded on that many
// threads of their own while the calling one walks, pumps and records them in order: the finds
// are the same as with one.
// Whatever the content, the bytes walked, read by name and decoded stay within MostWorkPerFreeByte
// times the free bytes (WorkBudget.h); work, when given, receives what was done.
void RunThoroughFind(const OpenVolume& volume, ScanHost& host, FoundImages& finds, int jobs = 1,
                     ThoroughWork* work = nullptr) noexcept;
