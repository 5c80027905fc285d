// The scan both quillory-cli find and restore run: prepare SOURCE as the Find command does, then
// walk it with the FAT or NTFS scan.
#pragma once

#include "cli/TerminalScanHost.h"
#include "volume/Unit0.h"

#include <optional>
#include <string>

// Opens source read-only (one descriptor for the whole command), chooses its volume
// (ChoosePartition: the whole source, or one partition of it) and prepares it as the Find command
// does. Nothing when it cannot, with the reason (a text of the language file, or the partitions to
// choose from) on stderr; for a volume this user may not open, followed by the commands that
// would read it.
std::optional<OpenVolume> PrepareSource(const std::string& source, std::optional<int> partition = std::nullopt);

// The preparation of PrepareSource for a volume already chosen from source.
std::optional<OpenVolume> PrepareChosenVolume(VolumeSource volume, const std::string& source);

// Empties finds and scans the prepared volume into them, until its end or a Ctrl-C stop. With
// jobs above 1, candidates are decoded on that many threads (the scanning one included) and the
// finds recorded in the same order as with one; when threads cannot be had, one does it all.
void ScanPreparedVolume(const OpenVolume& volume, TerminalScanHost& host, FoundImages& finds, int jobs);
