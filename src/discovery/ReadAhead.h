// Reading a scan's runs ahead of it: a thread of its own reads the stretches of the volume where
// the scan may read next, in large pieces, so that the scanning thread (the window's GUI thread)
// looks at bytes already in memory instead of copying each run out of the volume itself. The
// scan's steps, the bytes it sees and the reads that fail are those of reading each run on the
// spot.
#pragma once

#include "volume/Unit0.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

class ReadAhead {
public:
    // Puts the next sector where the scan may start a read into its argument, rising from call
    // to call; false after the last. Runs on the reading thread: it may only look at what does
    // not change during the scan.
    using Plan = std::function<bool(std::uint64_t&)>;

    // longestRead: the most bytes one read of the scan asks for. With run false (or when no
    // thread can be had) nothing is read ahead and every Read reads on the spot.
    ReadAhead(const OpenVolume& volume, std::size_t longestRead, Plan plan, bool run);
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The count bytes (at most longestRead) from sector on, as OpenVolume::ReadVolumeSectors gives
    // them: nullopt when that read fails. Sectors rise from call to call. The bytes stay valid
    // until the next call. keepAlive runs between short waits for a piece still being read.
    std::optional<std::span<const std::uint8_t>> Read(std::uint64_t sector, std::size_t count,
                                                       const std::function<void()>& keepAlive);

    // Reads nothing more ahead (a piece being read is finished): a stop was confirmed. Cheap to
    // call again; Read afterwards reads on the spot.
    void Stop();

private:
    // A stretch of the volume read in one call, [First, First + Length).
    struct Piece {
        std::uint64_t First = 0;
        std::size_t Length = 0;
        std::vector<std::uint8_t> Bytes;
        std::size_t Delivered = 0;   // bytes the volume delivered from First on
        bool Done = false;
        std::uint64_t End() const { return First + Length; }
    };

    void Run();
    std::uint64_t Offset(std::uint64_t sector) const;

    const OpenVolume& volume_;
    std::size_t longestRead_;
    std::size_t pieceSpan_;   // the most bytes one piece reads
    std::size_t mostPieces_;
    Plan plan_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Piece> pieces_;          // oldest first
    std::vector<std::vector<std::uint8_t>> spare_;
    bool ending_ = false;
    bool stopped_ = false;              // the scanning thread's own note that it called Stop
    bool planDone_ = false;
    std::uint64_t changes_ = 0;         // counts pieces given and read, for the waits
    std::vector<std::uint8_t> own_;     // a run read on the spot
    std::thread thread_;
};
