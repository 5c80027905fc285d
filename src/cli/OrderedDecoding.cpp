#include "cli/OrderedDecoding.h"

#include <system_error>
#include <utility>

namespace {

// Candidates in flight per decoding thread: enough that a slow picture does not hold up the
// others, few enough that their runs (1 MiB each at most) stay a small part of the memory.
constexpr int SlotsPerThread = 4;

} // namespace

OrderedDecoding::OrderedDecoding(FoundImages& finds, int threads)
    : finds_(finds), slots_(static_cast<std::size_t>(threads < 2 ? 2 : threads) * SlotsPerThread)
{
    try {
        for (int i = 1; i < threads; ++i)
            workers_.emplace_back([this] { Work(); });
    } catch (...) {
        {
            const std::lock_guard lock(mutex_);
            ending_ = true;
        }
        work_.notify_all();
        for (std::thread& worker : workers_)
            worker.join();
        throw;
    }
}

OrderedDecoding::~OrderedDecoding()
{
    Finish();
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
    }
    work_.notify_all();
    for (std::thread& worker : workers_)
        worker.join();
}

void OrderedDecoding::Work() noexcept
{
    // Each worker decodes with picture objects of its own; the shared ones belong to the
    // scanning thread. Without memory for them the worker leaves the work to the others.
    std::unique_ptr<PictureObjects> pictures;
    try {
        pictures = std::make_unique<PictureObjects>();
    } catch (...) {
        return;
    }
    for (;;) {
        std::unique_lock lock(mutex_);
        work_.wait(lock, [this] { return ending_ || taken_ < offered_; });
        if (taken_ == offered_)
            return;
        const std::uint64_t turn = taken_++;
        lock.unlock();
        Decode(*pictures, turn);
    }
}

void OrderedDecoding::Decode(PictureObjects& pictures, std::uint64_t turn) noexcept
{
    Slot& slot = slots_[turn % slots_.size()];
    slot.Accepted = DecodeCandidate(pictures, slot.Kinds, slot.Stream, slot.Decoded);
    {
        const std::lock_guard lock(mutex_);
        slot.Done = true;
    }
    decoded_.fetch_add(1, std::memory_order_release);
    done_.notify_one();
}

void OrderedDecoding::HelpOrWait() noexcept
{
    std::unique_lock lock(mutex_);
    if (taken_ < offered_) {
        const std::uint64_t turn = taken_++;
        lock.unlock();
        Decode(finds_.Pictures(), turn);
        return;
    }
    const Slot& next = slots_[recorded_ % slots_.size()];
    done_.wait(lock, [&next] { return next.Done; });
}

void OrderedDecoding::Offer(ImageKinds kinds, MemoryStream& stream, FoundCluster cluster) noexcept
{
    while (offered_ - recorded_ == slots_.size()) {
        HelpOrWait();
        RecordReady();
    }
    // The slot is free: its last candidate has been recorded and no worker looks at it until
    // offered_ counts the new one.
    Slot& slot = slots_[offered_ % slots_.size()];
    slot.Kinds = kinds;
    slot.Cluster = cluster;
    slot.Accepted = false;
    slot.Done = false;
    std::swap(slot.Stream, stream);
    {
        const std::lock_guard lock(mutex_);
        ++offered_;
    }
    work_.notify_one();
}

void OrderedDecoding::RecordReady() noexcept
{
    if (decoded_.load(std::memory_order_acquire) == recorded_)
        return;
    while (recorded_ < offered_) {
        Slot& slot = slots_[recorded_ % slots_.size()];
        {
            const std::lock_guard lock(mutex_);
            if (!slot.Done)
                return;
        }
        if (slot.Accepted)
            finds_.RecordFind(slot.Kinds, slot.Decoded, slot.Cluster);
        ++recorded_;
    }
}

void OrderedDecoding::Finish() noexcept
{
    while (recorded_ < offered_) {
        HelpOrWait();
        RecordReady();
    }
}
