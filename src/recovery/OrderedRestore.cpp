#include "recovery/OrderedRestore.h"

#include <algorithm>
#include <exception>

namespace {

// Finds read ahead per thread: enough to keep each busy while the calling thread writes, few
// enough that their files (a thorough find up to the picture cap) stay a bounded part of the memory.
constexpr std::size_t WaitingPerThread = 2;

} // namespace

OrderedRestore::OrderedRestore(const OpenVolume& volume, FindTarget& target, int threads)
    : volume_(volume), target_(target)
{
    if (threads < 1)
        return;
    try {
        mostAhead_ = WaitingPerThread * static_cast<std::size_t>(threads);
        work_ = std::make_unique<OrderedWork<Writer, Prepared>>(threads, mostAhead_);
        if (!work_->Running())
            work_.reset();
    } catch (const std::exception&) {
        work_.reset();
    }
}

OrderedRestore::~OrderedRestore() = default;

bool OrderedRestore::WantsMore() const
{
    return work_ && aheadNumbers_.size() < mostAhead_;
}

void OrderedRestore::ReadAhead(std::uint64_t number, ImageKind kind, const FoundEntry& entry)
{
    if (!WantsMore())
        return;
    try {
        aheadNumbers_.push_back(number);
    } catch (const std::exception&) {
        return;   // no memory to hand it over: it is read when its turn comes
    }
    try {
        work_->Give([this, kind, &entry](Writer& writer) {
            return Prepared{true, StartFindWrite(volume_, writer.Pictures, kind, entry, writer.Work)};
        });
    } catch (const std::exception&) {
        aheadNumbers_.pop_back();
    }
}

void OrderedRestore::Write(std::uint64_t number, ImageKind kind, const FoundEntry& entry,
                           const std::function<void()>& keepAlive)
{
    // Read ahead, then passed over by the caller (deselected meanwhile): never written.
    while (!aheadNumbers_.empty() && aheadNumbers_.front() < number) {
        work_->TakeOldestKeepingAlive(keepAlive);
        aheadNumbers_.pop_front();
    }
    if (!aheadNumbers_.empty() && aheadNumbers_.front() == number) {
        std::optional<Prepared> prepared = work_->TakeOldestKeepingAlive(keepAlive);
        aheadNumbers_.pop_front();
        // A thread that ran out of memory hands back nothing made: then it is read here.
        if (prepared && prepared->Made) {
            tally_.Count(FinishFindWrite(prepared->Write, target_));
            return;
        }
    }
    // Not read ahead: it was not selected when the threads were fed, or there are no threads.
    try {
        if (!own_)
            own_ = std::make_unique<Writer>();
        tally_.Count(FinishFindWrite(StartFindWrite(volume_, own_->Pictures, kind, entry, own_->Work), target_));
    } catch (const std::exception&) {
        tally_.Count(WriteFindResult::Skipped);   // out of memory before the picture was had
    }
}

RestoreTally RestoreInOrder(const OpenVolume& volume, FindTarget& target, int threads,
                            const std::vector<FindToWrite>& finds, const std::function<bool()>& stop)
{
    OrderedRestore restore(volume, target, threads);
    const auto keepAlive = [] {};
    std::size_t next = 0;
    for (std::size_t i = 0; i < finds.size(); ++i) {
        if (stop())
            break;
        for (next = std::max(next, i); next < finds.size() && restore.WantsMore(); ++next)
            restore.ReadAhead(next, finds[next].Kind, *finds[next].Entry);
        restore.Write(i, finds[i].Kind, *finds[i].Entry, keepAlive);
    }
    return restore.Tally();
}
