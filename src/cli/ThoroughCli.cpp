#include "cli/ThoroughCli.h"

#include "cli/CliScan.h"
#include "recovery/ThoroughRestore.h"

#include <cinttypes>
#include <cstdio>
#include <vector>

std::string ThoroughTerminalHost::FindLine(ImageKind kind, std::string_view key, FoundCluster cluster,
                                           const PixelBitmap& picture)
{
    std::string line = TerminalScanHost::FindLine(kind, key, cluster, picture);
    const ThoroughFind* find = thorough_.FindByKey(kind, key);
    if (!find)
        return line;
    const std::string_view grade = GradeName(find->Grade);
    char columns[64];
    std::snprintf(columns, sizeof columns, "\t%" PRIu64 "\t%.*s\t", find->Length, static_cast<int>(grade.size()), grade.data());
    line += columns;
    // One find, one line: a name is printed as the file system kept it, but never breaks the line
    // or the columns.
    for (char c : find->OriginalName)
        line += c == '\n' || c == '\t' || c == '\r' ? ' ' : c;
    return line;
}

void ScanThoroughly(const OpenVolume& volume, TerminalScanHost& host, FoundImages& finds, ThoroughFinds& thorough, int jobs)
{
    finds.Reset();
    InstallStopRequestHandler();
    host.BeginScan(VolumeBytes(volume.Layout()));
    RunThoroughFind(volume, host, finds, thorough, jobs);
    host.EndScan();
}

int RunThoroughFindCommand(const std::string& source, int jobs)
{
    FoundImages finds{std::string()};
    ThoroughFinds thorough;
    ThoroughTerminalHost host(finds, thorough, true);
    const std::optional<OpenVolume> volume = PrepareSource(source);
    if (!volume)
        return 1;
    ScanThoroughly(*volume, host, finds, thorough, jobs);
    return 0;
}

RestoreTally RestoreThoroughFinds(const OpenVolume& volume, const FoundImages& finds, const ThoroughFinds& thorough,
                                  std::optional<ImageKind> kind, const std::string& folder)
{
    RestoreTally tally;
    RestoredNames names;
    std::vector<std::uint8_t> work;
    for (const FoundList::Section& section : finds.List().Sections())
        for (ImageKind each : AllImageKinds) {
            if (section.Name != SectionName(each) || (kind && *kind != each))
                continue;
            for (const FoundList::Entry& entry : section.Entries) {
                if (StopRequested())
                    return tally;
                const ThoroughFind* find = thorough.FindByKey(each, entry.Key);
                tally.Count(find ? RestoreThoroughFind(volume, *find, folder, names, work) : WriteFindResult::Skipped);
            }
        }
    return tally;
}
