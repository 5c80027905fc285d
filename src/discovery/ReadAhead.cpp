#include "discovery/ReadAhead.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <limits>

namespace {

// A piece holds the read starts of the longest reads that fit in PieceBytes (at least one) and
// is read in one call: large enough that a call costs little beside its copying, small enough
// that the pieces waiting (about MostAheadBytes) stay in the processor's cache until the scan
// looks at them, and that a slow device hands one over within a pump or two.
constexpr std::size_t PieceBytes = std::size_t{1} << 20;
constexpr std::size_t MostAheadBytes = std::size_t{8} << 20;
// At least this many pieces may wait: with only two, the reading thread stood idle after each
// piece until the scan let one go and woke it, and random data went at half the speed of cat.
constexpr std::size_t LeastPieces = 4;

} // namespace

ReadAhead::ReadAhead(const OpenVolume& volume, std::size_t longestRead, Plan plan, bool run)
    : volume_(volume),
      longestRead_(longestRead),
      pieceSpan_(std::max<std::size_t>(1, PieceBytes / std::max<std::size_t>(1, longestRead)) * longestRead),
      mostPieces_(std::max(LeastPieces, MostAheadBytes / std::max<std::size_t>(1, pieceSpan_))),
      plan_(std::move(plan)),
      own_(longestRead)
{
    if (!run || longestRead == 0)
        return;
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (const std::exception&) {
        // No thread: every run is read on the spot.
    }
}

ReadAhead::~ReadAhead()
{
    {
        const std::lock_guard guard(mutex_);
        ending_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void ReadAhead::Stop()
{
    if (stopped_)
        return;
    stopped_ = true;
    {
        const std::lock_guard guard(mutex_);
        ending_ = true;
    }
    changed_.notify_all();
}

std::uint64_t ReadAhead::Offset(std::uint64_t sector) const
{
    // As ReadVolumeSectors: the sector times the sector size, in 64 bits; an offset that does not
    // fit lies past the end, where nothing is read.
    const std::uint64_t bytesPerSector = static_cast<std::uint32_t>(volume_.Layout().BytesPerSector);
    if (bytesPerSector != 0 && sector > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) / bytesPerSector)
        return std::numeric_limits<std::uint64_t>::max();
    return sector * bytesPerSector;
}

void ReadAhead::Run()
{
    try {
        std::uint64_t covered = 0;   // where the last piece ends
        std::uint64_t start = 0;
        bool more = plan_(start);
        while (more) {
            const std::uint64_t first = Offset(start);
            if (first < covered) {
                more = plan_(start);   // its bytes are in a piece already
                continue;
            }
            // One piece: from this start up to pieceSpan_ on, ending a longest read after the
            // last start in it.
            std::uint64_t last = first;
            while ((more = plan_(start))) {
                const std::uint64_t offset = Offset(start);
                if (offset < first || offset - first >= pieceSpan_)
                    break;
                last = offset;
            }
            const std::size_t length = std::min<std::uint64_t>(pieceSpan_, last - first + longestRead_);
            covered = first + length;
            std::vector<std::uint8_t> bytes;
            {
                std::unique_lock guard(mutex_);
                changed_.wait(guard, [&] { return ending_ || pieces_.size() < mostPieces_; });
                if (ending_)
                    return;
                if (!spare_.empty()) {
                    bytes = std::move(spare_.back());
                    spare_.pop_back();
                }
                pieces_.push_back(Piece{first, length, {}, 0, false});
                ++changes_;
            }
            changed_.notify_all();
            std::size_t delivered = 0;
            try {
                bytes.resize(length);
                delivered = volume_.Source().ReadCounted(first, bytes.data(), length);
            } catch (const std::exception&) {
                more = false;   // no memory: the rest is read on the spot
            }
            {
                const std::lock_guard guard(mutex_);
                // The newest piece is this one: the scan drops only pieces that are done.
                Piece& piece = pieces_.back();
                piece.Bytes = std::move(bytes);
                piece.Delivered = delivered;
                piece.Done = true;
                ++changes_;
            }
            changed_.notify_all();
        }
    } catch (const std::exception&) {
        // The plan ran out of memory: the rest is read on the spot.
    }
    {
        const std::lock_guard guard(mutex_);
        planDone_ = true;
        ++changes_;
    }
    changed_.notify_all();
}

std::optional<std::span<const std::uint8_t>> ReadAhead::Read(std::uint64_t sector, std::size_t count,
                                                             const std::function<void()>& keepAlive)
{
    const std::uint64_t offset = Offset(sector);
    if (thread_.joinable() && !stopped_ && count <= longestRead_) {
        std::unique_lock guard(mutex_);
        for (;;) {
            // Pieces the scan has passed are done with, once read.
            if (!pieces_.empty() && pieces_.front().Done && pieces_.front().End() <= offset) {
                spare_.push_back(std::move(pieces_.front().Bytes));
                pieces_.pop_front();
                changed_.notify_all();
                continue;
            }
            // Whether the bytes are read ahead (or still may be), and what to wait for.
            bool wait = false;
            if (pieces_.empty()) {
                if (planDone_)
                    break;
                wait = true;
            } else {
                const Piece& piece = pieces_.front();
                if (piece.First > offset)
                    break;   // not read ahead: read here
                if (!piece.Done) {
                    wait = true;
                } else if (offset + count <= piece.First + piece.Delivered) {
                    return std::span<const std::uint8_t>(piece.Bytes.data() + (offset - piece.First), count);
                } else if (offset + count <= piece.End() || piece.Delivered < piece.Length) {
                    // Past what the volume delivered (its end, a failing stretch): read on its
                    // own, it fails or comes back short as it would have.
                    break;
                } else if (pieces_.size() < 2) {
                    if (planDone_)
                        break;
                    wait = true;
                } else {
                    // The run goes on into the next piece: joined here when that one follows on.
                    const Piece& next = pieces_[1];
                    if (next.First != piece.End())
                        break;
                    if (!next.Done) {
                        wait = true;
                    } else {
                        const std::size_t head = static_cast<std::size_t>(piece.End() - offset);
                        if (count - head > next.Delivered)
                            break;
                        std::copy_n(piece.Bytes.data() + (offset - piece.First), head, own_.data());
                        std::copy_n(next.Bytes.data(), count - head, own_.data() + head);
                        return std::span<const std::uint8_t>(own_.data(), count);
                    }
                }
            }
            if (wait) {
                // Short waits, so that a window stays alive while a slow device reads.
                const std::uint64_t seen = changes_;
                if (!changed_.wait_for(guard, std::chrono::milliseconds(10), [&] { return changes_ != seen; })) {
                    guard.unlock();
                    keepAlive();
                    guard.lock();
                }
            }
        }
    }
    if (count > own_.size() || !volume_.Source().Read(offset, own_.data(), count))
        return std::nullopt;
    return std::span<const std::uint8_t>(own_.data(), count);
}
