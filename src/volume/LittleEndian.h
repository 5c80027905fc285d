// Bounds-checked little-endian reads of on-disk fields. Every read says whether the field lies
// inside the buffer; nothing here ever touches a byte past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

class LittleEndianReader {
public:
    explicit LittleEndianReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t Size() const { return bytes_.size(); }

    // The unsigned value of width bytes (0 to 8) at offset; nothing when any byte lies outside.
    std::optional<std::uint64_t> Unsigned(std::size_t offset, std::size_t width) const
    {
        if (width > 8 || offset > bytes_.size() || width > bytes_.size() - offset)
            return std::nullopt;
        std::uint64_t value = 0;
        for (std::size_t i = width; i-- > 0;)
            value = (value << 8) | bytes_[offset + i];
        return value;
    }

    // The two's-complement value of width bytes (1 to 8) at offset.
    std::optional<std::int64_t> Signed(std::size_t offset, std::size_t width) const
    {
        const auto raw = Unsigned(offset, width);
        if (!raw || width == 0)
            return std::nullopt;
        if (width == 8)
            return static_cast<std::int64_t>(*raw);
        const std::uint64_t signBit = std::uint64_t{1} << (width * 8 - 1);
        // Sign-extend by flipping and subtracting the sign bit: no shifts of negative numbers.
        return static_cast<std::int64_t>(*raw ^ signBit) - static_cast<std::int64_t>(signBit);
    }

    std::optional<std::uint8_t> U8(std::size_t offset) const { return Narrow<std::uint8_t>(offset, 1); }
    std::optional<std::uint16_t> U16(std::size_t offset) const { return Narrow<std::uint16_t>(offset, 2); }
    std::optional<std::uint32_t> U32(std::size_t offset) const { return Narrow<std::uint32_t>(offset, 4); }
    std::optional<std::uint64_t> U64(std::size_t offset) const { return Unsigned(offset, 8); }

private:
    template <typename T>
    std::optional<T> Narrow(std::size_t offset, std::size_t width) const
    {
        const auto value = Unsigned(offset, width);
        if (!value)
            return std::nullopt;
        return static_cast<T>(*value);
    }

    std::span<const std::uint8_t> bytes_;
};
