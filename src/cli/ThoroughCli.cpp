/*
 * Adds thorough mode's columns to the terminal host's find line and runs a thorough scan from the
 * command line. ScanThoroughly empties the finds, installs the stop-request handler, then brackets
 * RunThoroughFind between BeginScan and EndScan. The find command prepares the source and returns
 * 1 when no volume comes of it, otherwise 0 once the scan ends.
 */
#include "cli/ThoroughCli.h"

#include "cli/CliScan.h"
#include "discovery/FindGrade.h"
#include "discovery/ThoroughFinds.h"
#include "platform/ControlCharacters.h"

#include <cinttypes>
#include <cstdio>

std::string ThoroughTerminalHost::FindLine(ImageKind kind, const FoundEntry& entry, FoundCluster cluster,
                                           const PixelBitmap& picture)
{
    std::string line = TerminalScanHost::FindLine(kind, entry, cluster, picture);
    const ThoroughRecord* record = entry.Thorough.get();
    // A find without a thorough record keeps the base line, with no extra columns.
    if (!record)
        return line;
    const std::string_view grade = GradeName(record->Grade);
    char columns[64];
    // The grade is printed by its length with %.*s, since a string_view need not end in a NUL.
    std::snprintf(columns, sizeof columns, "\t%" PRIu64 "\t%.*s\t", record->Length, static_cast<int>(grade.size()), grade.data());
    line += columns;
    // One find, one line: a name never breaks the line or the columns, nor speaks to the terminal.
    line += VisibleText(record->OriginalName);
    return line;
}

void ScanThoroughly(const OpenVolume& volume, TerminalScanHost& host, FoundImages& finds, int jobs)
{
    finds.Reset();
    InstallStopRequestHandler();
    host.BeginScan(VolumeBytes(volume.Layout()));
    RunThoroughFind(volume, host, finds, jobs);
    host.EndScan();
}

int RunThoroughFindCommand(const std::string& source, int jobs, std::optional<int> partition)
{
    FoundImages finds{std::string()};
    ThoroughTerminalHost host(finds, true);
    const std::optional<OpenVolume> volume = PrepareSource(source, partition);
    if (!volume)
        return 1;
    ScanThoroughly(*volume, host, finds, jobs);
    return 0;
}
