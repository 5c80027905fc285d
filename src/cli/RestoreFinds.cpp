#include "cli/RestoreFinds.h"

#include "cli/TerminalScanHost.h"
#include "recovery/WriteFind.h"

#include <atomic>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

namespace {

struct FindToWrite {
    ImageKind Kind;
    std::string_view Key;
};

std::vector<FindToWrite> FindsToWrite(const FoundList& list, std::optional<ImageKind> kind)
{
    std::vector<FindToWrite> finds;
    for (const FoundList::Section& section : list.Sections())
        for (ImageKind each : AllImageKinds) {
            if (section.Name != SectionName(each) || (kind && *kind != each))
                continue;
            for (const FoundList::Entry& entry : section.Entries)
                finds.push_back({each, entry.Key});
        }
    return finds;
}

// Takes finds from the shared counter until none are left or a stop is asked for. Reads of the
// volume share the operation's descriptor (pread has no position to fight over); the list is
// only read.
void WriteSome(const OpenVolume& volume, const std::vector<FindToWrite>& finds, std::atomic<std::size_t>& next,
               const FoundList& list, PictureObjects& pictures, const std::string& folder, RestoreTally& tally)
{
    WriteFindWork work;
    for (;;) {
        if (StopRequested())
            return;
        const std::size_t index = next.fetch_add(1, std::memory_order_relaxed);
        if (index >= finds.size())
            return;
        const FindToWrite& find = finds[index];
        const FoundCluster cluster = LookUpFind(list, find.Kind, find.Key);
        tally.Count(cluster == 0 ? WriteFindResult::Skipped
                                 : WriteFindFile(volume, pictures, find.Kind, cluster, folder + "/" + std::string(find.Key), work));
    }
}

} // namespace

RestoreTally RestoreFinds(const OpenVolume& volume, FoundImages& finds, std::optional<ImageKind> kind,
                          const std::string& folder, int jobs)
{
    const std::vector<FindToWrite> toWrite = FindsToWrite(finds.List(), kind);
    std::atomic<std::size_t> next{0};
    const std::size_t helpers = jobs > 1 ? std::min<std::size_t>(static_cast<std::size_t>(jobs - 1), toWrite.size()) : 0;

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
            h.Thread = std::thread([&] { WriteSome(volume, toWrite, next, finds.List(), h.Pictures, folder, h.Tally); });
        }
    } catch (...) {
        // Fewer threads than asked: the ones running and this one share the rest.
    }

    RestoreTally tally;
    WriteSome(volume, toWrite, next, finds.List(), finds.Pictures(), folder, tally);
    for (const auto& helper : helpersRunning) {
        if (helper->Thread.joinable())
            helper->Thread.join();
        tally.Restored += helper->Tally.Restored;
        tally.Skipped += helper->Tally.Skipped;
        tally.NotWritten += helper->Tally.NotWritten;
    }
    return tally;
}
