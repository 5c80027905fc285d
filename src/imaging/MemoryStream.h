// An in-memory byte stream with a read position: what a scan hands to the picture classes, and
// what they read from one after another without rewinding. It may instead read its bytes piece
// by piece (PiecedBytes), for a picture too large to hold.
#pragma once

#include "imaging/PiecedBytes.h"

#include <cstring>
#include <optional>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class MemoryStream {
public:
    void Clear() { data_.clear(); pieces_.reset(); position_ = 0; }
    void Write(std::span<const std::uint8_t> bytes) { data_.insert(data_.end(), bytes.begin(), bytes.end()); }
    void Assign(std::span<const std::uint8_t> bytes) { Clear(); data_.assign(bytes.begin(), bytes.end()); }
    // Reads bytes as they are needed; their source must outlive the stream's use of them.
    void AssignPieces(const PiecedBytes& bytes) { Clear(); pieces_ = bytes; }

    bool Pieced() const { return pieces_.has_value(); }
    std::size_t Size() const { return pieces_ ? pieces_->size() : data_.size(); }
    std::size_t Position() const { return position_; }
    void SetPosition(std::size_t position) { position_ = position < Size() ? position : Size(); }
    std::size_t RemainingSize() const { return Size() - position_; }

    // The bytes from the position to the end; empty when they are read piece by piece.
    std::span<const std::uint8_t> Remaining() const
    {
        return pieces_ ? std::span<const std::uint8_t>() : std::span(data_).subspan(position_);
    }
    // Calls use with the bytes from the position to the end, as a span or as PiecedBytes.
    template <typename Use>
    auto UseRemaining(Use use) const
    {
        return pieces_ ? use(pieces_->After(position_)) : use(Remaining());
    }
    // The pieced bytes from the position on; nullopt when the bytes are held.
    std::optional<PiecedBytes> RemainingPieces() const
    {
        return pieces_ ? std::optional(pieces_->After(position_)) : std::nullopt;
    }
    // True when a piece could not be read.
    bool Failed() const { return pieces_ && pieces_->Failed(); }
    void Advance(std::size_t count) { SetPosition(position_ + count); }

    // Copies count bytes from the position into out and moves past them. False (nothing moved)
    // when fewer are left or they cannot be read.
    bool ReadInto(void* out, std::size_t count)
    {
        if (count > RemainingSize())
            return false;
        if (!pieces_) {
            if (count > 0)
                std::memcpy(out, data_.data() + position_, count);
            position_ += count;
            return true;
        }
        auto* to = static_cast<std::uint8_t*>(out);
        for (std::size_t done = 0; done < count;) {
            const std::span<const std::uint8_t> piece = pieces_->From(position_ + done);
            if (piece.empty())
                return false;
            const std::size_t n = std::min(piece.size(), count - done);
            std::memcpy(to + done, piece.data(), n);
            done += n;
        }
        position_ += count;
        return true;
    }

private:
    std::vector<std::uint8_t> data_;
    std::optional<PiecedBytes> pieces_;
    std::size_t position_ = 0;
};
