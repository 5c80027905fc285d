// quillory-cli's thorough mode: find --thorough and the scan of restore --thorough. The scan runs on
// one thread, the files found by name on --jobs threads; its finds print with their length, grade
// and original name. restore writes them through the one restore of every find.
#pragma once

#include "cli/TerminalScanHost.h"
#include "volume/Unit0.h"

#include <optional>
#include <string>

// The terminal host whose find lines carry thorough mode's columns: section, key, first cluster,
// WIDTHxHEIGHT, length in bytes, grade, original name (empty when unknown), tab-separated.
class ThoroughTerminalHost : public TerminalScanHost {
public:
    using TerminalScanHost::TerminalScanHost;

protected:
    std::string FindLine(ImageKind kind, const FoundEntry& entry, FoundCluster cluster, const PixelBitmap& picture) override;
};

// Empties finds and scans the prepared volume thoroughly into them, until its end or a Ctrl-C
// stop; the named files are graded on jobs threads, with the same finds.
void ScanThoroughly(const OpenVolume& volume, TerminalScanHost& host, FoundImages& finds, int jobs);

// quillory-cli find SOURCE --thorough: the exit status.
int RunThoroughFindCommand(const std::string& source, int jobs, std::optional<int> partition = std::nullopt);
