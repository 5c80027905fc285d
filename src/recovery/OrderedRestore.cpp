#include "recovery/OrderedRestore.h"

#include <exception>

namespace {

// Finds in flight per writing thread: enough to keep each busy, few enough that thorough finds
// read whole (up to the picture cap each) stay a bounded part of the memory.
constexpr std::size_t WaitingPerThread = 2;

} // namespace

OrderedRestore::OrderedRestore(const OpenVolume& volume, FindTarget& target, int threads)
    : volume_(volume), target_(target)
{
    if (threads >= 1) {
        try {
            work_ = std::make_unique<OrderedWork<Writer, PendingWrite>>(threads, WaitingPerThread * static_cast<std::size_t>(threads));
            if (!work_->Running())
                work_.reset();
        } catch (const std::exception&) {
            work_.reset();
        }
    }
    if (!work_)
        own_ = std::make_unique<Writer>();
}

OrderedRestore::~OrderedRestore() = default;

void OrderedRestore::Give(ImageKind kind, const FoundEntry& entry, const std::function<void()>& keepAlive)
{
    if (!work_) {
        tally_.Count(WriteFind(volume_, own_->Pictures, kind, entry, target_, own_->Work));
        return;
    }
    while (work_->Full()) {
        if (std::optional<PendingWrite> oldest = work_->TakeOldestKeepingAlive(keepAlive))
            tally_.Count(FinishFindWrite(*oldest, target_));
    }
    work_->Give([this, kind, &entry](Writer& writer) {
        return StartFindWrite(volume_, writer.Pictures, kind, entry, target_, writer.Work);
    });
}

void OrderedRestore::CountReady()
{
    if (!work_)
        return;
    while (std::optional<PendingWrite> done = work_->TakeOldestIfDone())
        tally_.Count(FinishFindWrite(*done, target_));
}

void OrderedRestore::Finish(const std::function<void()>& keepAlive)
{
    if (!work_)
        return;
    while (std::optional<PendingWrite> oldest = work_->TakeOldestKeepingAlive(keepAlive))
        tally_.Count(FinishFindWrite(*oldest, target_));
}
