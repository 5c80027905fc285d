/*
 * Packs thumbnails on one worker thread, started only when the first thumbnail is queued. Queue
 * adds work under the mutex and wakes Run. Run packs each image with the lock released and appends
 * the result to done_. TakeDone hands over the results. WaitIdle waits on idle_.
 */
#include "shell/ThumbnailPacker.h"

#include "shell/ThumbnailPacking.h"

#include <system_error>

namespace {

// Thumbnails waiting at most; beyond, the recording thread packs them itself. Bounds what waits
// unpacked to a few megabytes.
constexpr std::size_t MostWaiting = 128;

} // namespace

ThumbnailPacker::~ThumbnailPacker()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    // There is no thread to join when nothing was ever queued.
    if (thread_.joinable())
        thread_.join();
}

bool ThumbnailPacker::Queue(qsizetype n, const QImage& image)
{
    {
        const std::lock_guard lock(mutex_);
        if (waiting_.size() >= MostWaiting)
            return false;
        if (!thread_.joinable()) {
            try {
                // If the thread cannot be created, Queue returns false and the caller packs the
                // image itself.
                thread_ = std::thread([this] { Run(); });
            } catch (const std::system_error&) {
                return false;
            }
        }
        waiting_.emplace_back(n, image);
    }
    wake_.notify_one();
    return true;
}

std::vector<std::pair<qsizetype, QByteArray>> ThumbnailPacker::TakeDone()
{
    const std::lock_guard lock(mutex_);
    return std::exchange(done_, {});
}

void ThumbnailPacker::WaitIdle()
{
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return waiting_.empty() && !busy_; });
}

void ThumbnailPacker::Run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
        if (stopping_)
            return;
        auto [n, image] = std::move(waiting_.front());
        waiting_.pop_front();
        // busy_ is set before the lock is released, so WaitIdle cannot see an empty queue while a
        // thumbnail is still being packed.
        busy_ = true;
        lock.unlock();
        QByteArray packed = PackThumbnail(image);
        image = QImage();
        lock.lock();
        done_.emplace_back(n, std::move(packed));
        busy_ = false;
        if (waiting_.empty())
            idle_.notify_all();
    }
}
