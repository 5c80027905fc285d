// The scan both quillory-cli find and restore run: prepare SOURCE as the Find command does, then
// walk it with the FAT or NTFS scan.
#pragma once

#include "cli/TerminalScanHost.h"

#include <string>

// Makes source the volume in use and loads its layout. False when it cannot, with the reason (a
// text of the language file) on stderr; for a volume this user may not open, followed by the
// commands that would read it.
bool PrepareSource(const std::string& source);

// Empties finds and scans the prepared volume into them, until its end or a Ctrl-C stop. With
// jobs above 1, candidates are decoded on that many threads (the scanning one included) and the
// finds recorded in the same order as with one; when threads cannot be had, one does it all.
void ScanPreparedVolume(TerminalScanHost& host, FoundImages& finds, int jobs);
