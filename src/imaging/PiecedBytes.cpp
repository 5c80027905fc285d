/*
 * Serves a PiecedBytes' pieces. operator[] and From reuse the held piece while the source's call
 * count is unchanged; otherwise Fetch reads the piece at base_ plus the index and cuts it to
 * size_. FindByte searches piece by piece and returns size() when the value is absent or
 * unreadable.
 */
#include "imaging/PiecedBytes.h"

#include <algorithm>
#include <cstring>

std::uint8_t PiecedBytes::Fetch(std::size_t index) const
{
    piece_ = {};
    // Once a read failed, what is read decides nothing: no more reads are tried.
    if (index >= size_ || source_->Failed())
        return 0;
    const std::span<const std::uint8_t> piece = source_->Piece(base_ + index);
    // Any later source call may invalidate the piece, so comparing held_ with Calls() shows
    // whether it is still valid.
    held_ = source_->Calls();
    if (piece.empty())
        return 0;
    start_ = index;
    // With size_ 100 and index 90, a 4096-byte piece keeps 10 bytes.
    piece_ = piece.first(std::min(piece.size(), size_ - index));
    return piece_[0];
}

std::span<const std::uint8_t> PiecedBytes::From(std::size_t index) const
{
    if (index >= size_)
        return {};
    // An index below start_ wraps to a huge difference, so it also refetches.
    if (index - start_ >= piece_.size() || held_ != source_->Calls())
        Fetch(index);
    if (index - start_ >= piece_.size())
        return {};
    return piece_.subspan(index - start_);
}

std::size_t FindByte(std::span<const std::uint8_t> bytes, std::uint8_t value, std::size_t from)
{
    if (from >= bytes.size())
        return bytes.size();
    const void* found = std::memchr(bytes.data() + from, value, bytes.size() - from);
    return found ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - bytes.data()) : bytes.size();
}

std::size_t FindByte(const PiecedBytes& bytes, std::uint8_t value, std::size_t from)
{
    while (from < bytes.size()) {
        const std::span<const std::uint8_t> piece = bytes.From(from);
        if (piece.empty())
            return bytes.size();   // unreadable: Failed() says so
        const std::size_t at = FindByte(piece, value, 0);
        if (at < piece.size())
            return from + at;
        from += piece.size();
    }
    return bytes.size();
}
