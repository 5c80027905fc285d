// An in-memory byte stream with a read position: what a scan hands to the picture classes, and
// what they read from one after another without rewinding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class MemoryStream {
public:
    void Clear() { data_.clear(); position_ = 0; }
    void Write(std::span<const std::uint8_t> bytes) { data_.insert(data_.end(), bytes.begin(), bytes.end()); }
    void Assign(std::span<const std::uint8_t> bytes) { data_.assign(bytes.begin(), bytes.end()); position_ = 0; }

    std::size_t Size() const { return data_.size(); }
    std::size_t Position() const { return position_; }
    void SetPosition(std::size_t position) { position_ = position < data_.size() ? position : data_.size(); }

    // The bytes from the position to the end.
    std::span<const std::uint8_t> Remaining() const { return std::span(data_).subspan(position_); }
    void Advance(std::size_t count) { SetPosition(position_ + count); }

private:
    std::vector<std::uint8_t> data_;
    std::size_t position_ = 0;
};
