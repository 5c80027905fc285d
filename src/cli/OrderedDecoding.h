// quillory-cli's use of more than one core during a scan: candidates are decoded on worker
// threads while the scan reads on, and recorded on the scanning thread strictly in the order they
// were offered, so that keys, clusters and output are those of a scan that decodes each
// candidate itself. The desktop program does not use it: its scans stay on the GUI thread.
#pragma once

#include "discovery/FoundImages.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class OrderedDecoding {
public:
    // threads: how many threads decode, the scanning thread included (it decodes too while every
    // slot is taken); at least 2. Throws std::system_error when a thread cannot be started.
    OrderedDecoding(FoundImages& finds, int threads);
    // Records what is still in flight, then ends the workers.
    ~OrderedDecoding();
    OrderedDecoding(const OrderedDecoding&) = delete;
    OrderedDecoding& operator=(const OrderedDecoding&) = delete;

    // Takes the candidate over; the stream is left holding memory of an earlier candidate for
    // the scan to reuse. Waits (decoding, or recording what is done) while every slot is taken.
    void Offer(ImageKinds kinds, MemoryStream& stream, FoundCluster cluster) noexcept;

    // Records every decoded candidate whose turn has come. Costs one atomic load when none has.
    void RecordReady() noexcept;

    // Returns once every candidate offered has been decoded and recorded.
    void Finish() noexcept;

private:
    struct Slot {
        ImageKinds Kinds;
        FoundCluster Cluster = 0;
        MemoryStream Stream;
        PixelBitmap Decoded;
        bool Accepted = false;
        bool Done = false;  // under mutex_
    };

    void Work() noexcept;
    void Decode(PictureObjects& pictures, std::uint64_t turn) noexcept;
    // Decodes the oldest candidate nobody has taken yet, or else waits until the one whose turn
    // it is to be recorded is decoded.
    void HelpOrWait() noexcept;

    FoundImages& finds_;
    std::vector<Slot> slots_;  // a ring: candidate n lives in slot n % size
    std::mutex mutex_;
    std::condition_variable work_;  // a candidate to decode, or the end
    std::condition_variable done_;  // a candidate decoded
    std::uint64_t offered_ = 0;     // under mutex_; written by the scanning thread only
    std::uint64_t taken_ = 0;       // under mutex_
    std::uint64_t recorded_ = 0;    // scanning thread only
    std::atomic<std::uint64_t> decoded_{0};
    bool ending_ = false;           // under mutex_
    std::vector<std::thread> workers_;
};
