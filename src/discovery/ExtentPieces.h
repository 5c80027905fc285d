// A picture's bytes on the volume, read a piece at a time: what the thorough scan walks, grades
// and restores through instead of holding up to 64 MiB of one picture.
#pragma once

#include "imaging/FillableBuffer.h"
#include "imaging/PiecedBytes.h"
#include "volume/DeletedFiles.h"
#include "volume/Unit0.h"

#include <cstdint>
#include <span>
#include <vector>

// Bytes one piece holds at most. The first piece read holds less, and each after it twice as
// much up to this: most candidates end in their first kilobytes.
inline constexpr std::size_t ExtentPieceBytes = std::size_t{1} << 20;
inline constexpr std::size_t FirstExtentPieceBytes = std::size_t{4} << 10;

// The first length bytes the extents hold, in order (the extents may hold more; they are cut there).
class ExtentPieces final : public PieceSource {
public:
    // An extent of no clusters ends the bytes there.
    ExtentPieces(const OpenVolume& volume, const std::vector<FileExtent>& extents, std::uint64_t length);

    std::uint64_t Length() const { return length_; }
    // Bytes over all of them: as long as length fits in memory's sizes, and at most what the extents hold.
    PiecedBytes Bytes() { return PiecedBytes(*this, static_cast<std::size_t>(held_)); }
    // True when every piece reads and the extents hold all length bytes.
    bool ReadsWhole();

private:
    std::span<const std::uint8_t> Read(std::uint64_t offset) override;

    // Where each extent's bytes start on the volume and how many of the length it holds.
    struct Run {
        std::uint64_t Sector;
        std::uint64_t Bytes;
    };

    const OpenVolume& volume_;
    std::vector<Run> runs_;
    std::uint64_t length_;
    std::uint64_t held_ = 0;            // the bytes the runs hold, up to length_
    FillableBuffer<std::uint8_t> buffer_;
    std::uint64_t bufferAt_ = 0;        // the offset of buffer_'s first byte
    std::uint64_t pieceBytes_ = FirstExtentPieceBytes;   // what the next read takes at most
};
