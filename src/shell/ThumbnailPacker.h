// Packs thumbnails on a thread of its own, so that the thread recording a scan's finds does not
// wait for them: a quarter of a millisecond each, which thousands of small finds add up to.
#pragma once

#include <QByteArray>
#include <QImage>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

class ThumbnailPacker {
public:
    ThumbnailPacker() = default;
    // Waits for the thumbnail being packed; those still waiting are dropped.
    ~ThumbnailPacker();
    ThumbnailPacker(const ThumbnailPacker&) = delete;
    ThumbnailPacker& operator=(const ThumbnailPacker&) = delete;

    // Queues image, the n-th thumbnail, to be packed (PackThumbnail). False when too many wait
    // already or no thread could be had: the caller packs it itself then.
    bool Queue(qsizetype n, const QImage& image);

    // The packings finished since the last call, each with its n.
    std::vector<std::pair<qsizetype, QByteArray>> TakeDone();

    // Returns when every queued thumbnail is packed.
    void WaitIdle();

private:
    void Run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::pair<qsizetype, QImage>> waiting_;
    std::vector<std::pair<qsizetype, QByteArray>> done_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};
