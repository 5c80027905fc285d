// Bytes too many to hold at once, read piece by piece as a walk or a decoder goes through them:
// a carved picture of up to 64 MiB is followed and graded through one piece, never whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Where the pieces come from (the volume, in the scan).
class PieceSource {
public:
    virtual ~PieceSource() = default;

    // The bytes from offset on, at least one for an offset below the size the reader was made
    // for; they stay valid until the next call. Empty when they cannot be read.
    std::span<const std::uint8_t> Piece(std::uint64_t offset)
    {
        ++calls_;
        const std::span<const std::uint8_t> piece = Read(offset);
        failed_ = failed_ || piece.empty();
        return piece;
    }
    // Counts the calls, so that a reader knows whether the piece it holds is still there.
    std::uint64_t Calls() const { return calls_; }
    // True once a piece could not be read.
    bool Failed() const { return failed_; }

private:
    virtual std::span<const std::uint8_t> Read(std::uint64_t offset) = 0;

    std::uint64_t calls_ = 0;
    bool failed_ = false;
};

// The first size bytes of a source, indexed like a span; a piece is fetched only when an index
// leaves the one held. A byte that cannot be read reads as 0 and makes Failed() true: what was
// walked or decoded over it counts for nothing.
class PiecedBytes {
public:
    PiecedBytes(PieceSource& source, std::size_t size) : source_(&source), size_(size) {}

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    bool Failed() const { return source_->Failed(); }

    std::uint8_t operator[](std::size_t index) const
    {
        const std::size_t at = index - start_;
        return at < piece_.size() && held_ == source_->Calls() ? piece_[at] : Fetch(index);
    }

    // The held bytes from index (below size()) on, up to the end of its piece and of size().
    std::span<const std::uint8_t> From(std::size_t index) const;

    // The same bytes cut to their first count (at most size()).
    PiecedBytes first(std::size_t count) const
    {
        PiecedBytes cut(*this);
        cut.size_ = count;
        cut.piece_ = {};
        return cut;
    }

    // The bytes after the first count (at most size()).
    PiecedBytes After(std::size_t count) const
    {
        PiecedBytes rest(*this);
        rest.base_ += count;
        rest.size_ -= count;
        rest.piece_ = {};
        return rest;
    }

private:
    std::uint8_t Fetch(std::size_t index) const;

    PieceSource* source_;
    std::uint64_t base_ = 0;   // where index 0 lies in the source
    std::size_t size_;
    mutable std::span<const std::uint8_t> piece_;
    mutable std::size_t start_ = 0;
    mutable std::uint64_t held_ = 0;   // the source's call that gave piece_
};

// The first index at or after from that holds value, or bytes.size().
std::size_t FindByte(std::span<const std::uint8_t> bytes, std::uint8_t value, std::size_t from);
std::size_t FindByte(const PiecedBytes& bytes, std::uint8_t value, std::size_t from);
