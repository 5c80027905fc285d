/*
 * Builds the list of finds to write from the scan's found list, keeping only one kind when asked.
 * It then hands that list to RestoreInOrder along with a folder target and a stop test that reads
 * the stop request.
 */
#include "cli/RestoreFinds.h"

#include "cli/TerminalScanHost.h"
#include "recovery/OrderedRestore.h"

#include <vector>

namespace {

// Walks the sections in list order and, for each, the kind whose section name matches it. Entries
// are held by pointer, so the found list must outlive the returned vector.
std::vector<FindToWrite> FindsToWrite(const FoundList& list, std::optional<ImageKind> kind)
{
    std::vector<FindToWrite> finds;
    for (const FoundList::Section& section : list.Sections())
        for (ImageKind each : AllImageKinds) {
            if (section.Name != SectionName(each) || (kind && *kind != each))
                continue;
            for (const FoundList::Entry& entry : section.Entries)
                finds.push_back({each, &entry});
        }
    return finds;
}

} // namespace

RestoreTally RestoreFinds(const OpenVolume& volume, FoundImages& finds, std::optional<ImageKind> kind,
                          const std::string& folder, int jobs)
{
    FindTarget target = FindTarget::IntoFolder(folder);
    // A jobs value of 1 or less is passed as 0, the case in which this thread reads the finds
    // itself.
    return RestoreInOrder(volume, target, jobs > 1 ? jobs : 0, FindsToWrite(finds.List(), kind),
                          [] { return StopRequested(); });
}
