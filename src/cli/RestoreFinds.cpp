#include "cli/RestoreFinds.h"

#include "cli/TerminalScanHost.h"
#include "recovery/OrderedRestore.h"

#include <vector>

namespace {

struct FindToWrite {
    ImageKind Kind;
    const FoundEntry* Entry;
};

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
    OrderedRestore restore(volume, target, jobs > 1 ? jobs : 0);
    const auto keepAlive = [] {};
    for (const FindToWrite& find : FindsToWrite(finds.List(), kind)) {
        if (StopRequested())
            break;
        restore.Give(find.Kind, *find.Entry, keepAlive);
        restore.CountReady();
    }
    // What was handed over before a stop is still written, as one thread would have.
    restore.Finish(keepAlive);
    return restore.Tally();
}
