#include "cli/RestoreFinds.h"

#include "cli/TerminalScanHost.h"
#include "recovery/WriteFind.h"

#include <atomic>
#include <memory>
#include <thread>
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

// Takes finds from the shared counter until none are left or a stop is asked for. Reads of the
// volume share the operation's descriptor (pread has no position to fight over); the list is
// only read.
void WriteSome(const OpenVolume& volume, const std::vector<FindToWrite>& finds, std::atomic<std::size_t>& next,
               PictureObjects& pictures, FindTarget& target, RestoreTally& tally)
{
    WriteFindWork work;
    for (;;) {
        if (StopRequested())
            return;
        const std::size_t index = next.fetch_add(1, std::memory_order_relaxed);
        if (index >= finds.size())
            return;
        const FindToWrite& find = finds[index];
        tally.Count(WriteFind(volume, pictures, find.Kind, *find.Entry, target, work));
    }
}

} // namespace

RestoreTally RestoreFinds(const OpenVolume& volume, FoundImages& finds, std::optional<ImageKind> kind,
                          const std::string& folder, int jobs)
{
    const std::vector<FindToWrite> toWrite = FindsToWrite(finds.List(), kind);
    FindTarget target = FindTarget::IntoFolder(folder);
    std::atomic<std::size_t> next{0};
    // Names chosen as the files are written are those of one thread only when one writes them.
    const int threads = FindNamesDependOnOrder(finds.List()) ? 1 : jobs;
    const std::size_t helpers = threads > 1 ? std::min<std::size_t>(static_cast<std::size_t>(threads - 1), toWrite.size()) : 0;

    // Each helper has picture objects and a tally of its own.
    struct Helper {
        PictureObjects Pictures;
        RestoreTally Tally;
        std::thread Thread;
    };
    std::vector<std::unique_ptr<Helper>> helpersRunning;
    try {
        for (std::size_t i = 0; i < helpers; ++i) {
            auto helper = std::make_unique<Helper>();
            Helper& h = *helper;
            helpersRunning.push_back(std::move(helper));
            h.Thread = std::thread([&] { WriteSome(volume, toWrite, next, h.Pictures, target, h.Tally); });
        }
    } catch (...) {
        // Fewer threads than asked: the ones running and this one share the rest.
    }

    RestoreTally tally;
    WriteSome(volume, toWrite, next, finds.Pictures(), target, tally);
    for (const auto& helper : helpersRunning) {
        if (helper->Thread.joinable())
            helper->Thread.join();
        tally.Restored += helper->Tally.Restored;
        tally.Skipped += helper->Tally.Skipped;
        tally.NotWritten += helper->Tally.NotWritten;
    }
    return tally;
}
