// The one engine both front ends run their parallel work on: pieces done on threads of its own
// and taken back in the order they were given, so that what the giving thread records is what it
// would have recorded doing each piece itself. Each thread keeps a State of its own (decoders,
// buffers) for every piece it runs. The giving thread keeps every step that shows or decides
// anything; the threads only compute.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

template <typename State, typename Result>
class OrderedWork {
public:
    using Work = std::function<Result(State&)>;

    // Starts up to threads threads; fewer when the system refuses more (Running() tells if any).
    // mostWaiting bounds the pieces given and not yet taken back that Full() allows.
    explicit OrderedWork(int threads, std::size_t mostWaiting = SIZE_MAX) : mostWaiting_(mostWaiting)
    {
        try {
            for (int i = 0; i < threads; ++i)
                threads_.emplace_back([this] { Run(); });
        } catch (const std::exception&) {
            // Those that started share the work.
        }
    }

    // Work not yet taken is dropped; pieces running are finished first.
    ~OrderedWork()
    {
        {
            const std::lock_guard guard(mutex_);
            ending_ = true;
            pieces_.clear();
        }
        wanted_.notify_all();
        for (std::thread& thread : threads_)
            thread.join();
    }

    OrderedWork(const OrderedWork&) = delete;
    OrderedWork& operator=(const OrderedWork&) = delete;

    bool Running() const { return !threads_.empty(); }

    // True once mostWaiting pieces are given and not yet taken: the giver takes the oldest back
    // before it gives more, so the memory held by waiting pieces stays bounded.
    bool Full() const
    {
        const std::lock_guard guard(mutex_);
        return pieces_.size() >= mostWaiting_;
    }

    // True while any piece given is not yet taken back.
    bool Pending() const
    {
        const std::lock_guard guard(mutex_);
        return !pieces_.empty();
    }

    void Give(Work work)
    {
        {
            const std::lock_guard guard(mutex_);
            pieces_.emplace(given_++, Piece{std::move(work), std::nullopt});
        }
        wanted_.notify_one();
    }

    // The result of the oldest piece given and not yet taken, once it is done; nullopt when
    // nothing is pending, or when keepWaiting, asked between short waits, says to give up.
    std::optional<Result> TakeOldest(const std::function<bool()>& keepWaiting)
    {
        std::unique_lock guard(mutex_);
        for (;;) {
            if (pieces_.empty())
                return std::nullopt;
            if (std::optional<Result> result = TakeOldestIfDoneLocked())
                return result;
            // Short waits, so the caller can keep its window alive while a large picture decodes.
            if (!done_.wait_for(guard, std::chrono::milliseconds(20), [&] { return pieces_.begin()->second.Done.has_value(); })) {
                guard.unlock();
                if (!keepWaiting())
                    return std::nullopt;
                guard.lock();
            }
        }
    }

    // As TakeOldest, never giving up: keepAlive runs between the short waits (a window's pump).
    // nullopt only when nothing is pending.
    std::optional<Result> TakeOldestKeepingAlive(const std::function<void()>& keepAlive)
    {
        return TakeOldest([&keepAlive] {
            keepAlive();
            return true;
        });
    }

    // As TakeOldest, without waiting: nullopt unless the oldest piece is done.
    std::optional<Result> TakeOldestIfDone()
    {
        const std::lock_guard guard(mutex_);
        return TakeOldestIfDoneLocked();
    }

    // Forgets every piece given and not yet taken; those running finish unheard.
    void DropAll()
    {
        const std::lock_guard guard(mutex_);
        pieces_.clear();
        started_ = given_;
    }

private:
    struct Piece {
        Work Task;
        std::optional<Result> Done;
    };

    // With mutex_ held.
    std::optional<Result> TakeOldestIfDoneLocked()
    {
        if (pieces_.empty() || !pieces_.begin()->second.Done)
            return std::nullopt;
        std::optional<Result> result = std::move(pieces_.begin()->second.Done);
        pieces_.erase(pieces_.begin());
        return result;
    }

    void Run()
    {
        State state;
        std::unique_lock guard(mutex_);
        for (;;) {
            // Pieces start in the order given, so the oldest is never left behind.
            wanted_.wait(guard, [&] { return ending_ || pieces_.count(started_) != 0; });
            if (ending_)
                return;
            const std::uint64_t number = started_++;
            Work task = std::move(pieces_.at(number).Task);
            guard.unlock();
            std::optional<Result> result;
            try {
                result.emplace(task(state));
            } catch (const std::exception&) {
                result.emplace();   // out of memory: the piece comes back as nothing found
            }
            guard.lock();
            const auto piece = pieces_.find(number);
            if (piece == pieces_.end())
                continue;   // dropped meanwhile
            piece->second.Done = std::move(result);
            done_.notify_all();
        }
    }

    mutable std::mutex mutex_;
    std::condition_variable wanted_;   // a piece to start, or the end
    std::condition_variable done_;     // a piece done
    std::map<std::uint64_t, Piece> pieces_;   // by the order given
    std::uint64_t given_ = 0;
    std::uint64_t started_ = 0;
    bool ending_ = false;
    std::size_t mostWaiting_;
    std::vector<std::thread> threads_;
};
