/*
 * Maps extents onto volume sectors for the first length bytes and serves them by offset, one
 * buffered piece at a time. The constructor fixes runs_ and held_; Read finds the run holding an
 * offset, reads a sector-aligned piece into buffer_ and returns the bytes from that offset,
 * reusing buffer_ when the offset already lies inside it. ReadsWhole walks every piece from offset
 * 0 to check that all length bytes read.
 */
#include "discovery/ExtentPieces.h"

#include <algorithm>
#include <limits>

ExtentPieces::ExtentPieces(const OpenVolume& volume, const std::vector<FileExtent>& extents, std::uint64_t length)
    : volume_(volume), length_(length)
{
    const std::uint64_t clusterBytes = volume.Layout().ClusterBytes();
    if (clusterBytes == 0)
        return;
    for (const FileExtent& extent : extents) {
        if (held_ == length_)
            break;
        // Bounded before it is multiplied: a damaged run may claim any length.
        const std::uint64_t clusters = std::min<std::uint64_t>(extent.Clusters, (length_ - held_ + clusterBytes - 1) / clusterBytes);
        const std::uint64_t bytes = std::min(length_ - held_, clusters * clusterBytes);
        if (bytes == 0)
            break;
        runs_.push_back(Run{volume.Layout().ClusterSector(extent.FirstCluster), bytes});
        held_ += bytes;
    }
    held_ = std::min<std::uint64_t>(held_, std::numeric_limits<std::size_t>::max());
}

std::span<const std::uint8_t> ExtentPieces::Read(std::uint64_t offset)
{
    if (offset >= held_)
        return {};
    if (offset >= bufferAt_ && offset - bufferAt_ < buffer_.size())
        return std::span<const std::uint8_t>(buffer_).subspan(static_cast<std::size_t>(offset - bufferAt_));
    const std::uint64_t sectorBytes = static_cast<std::uint32_t>(volume_.Layout().BytesPerSector);
    if (sectorBytes == 0)
        return {};
    std::uint64_t start = 0;
    for (const Run& run : runs_) {
        // Each earlier run ended at or before offset, so offset - start does not wrap.
        if (offset - start < run.Bytes) {
            // From the sector holding offset, a piece that stays inside the run.
            const std::uint64_t inside = (offset - start) / sectorBytes * sectorBytes;
            const std::uint64_t count = std::min<std::uint64_t>(pieceBytes_, run.Bytes - inside);
            // Successive pieces grow 4 KiB, 8 KiB, 16 KiB and on, up to 1 MiB.
            pieceBytes_ = std::min<std::uint64_t>(2 * pieceBytes_, ExtentPieceBytes);
            buffer_.clear();
            try {
                buffer_.resize(static_cast<std::size_t>(count));
            } catch (...) {
                return {};
            }
            if (!volume_.ReadVolumeSectors(run.Sector + inside / sectorBytes, buffer_.data(), static_cast<std::int32_t>(count))) {
                buffer_.clear();
                return {};
            }
            bufferAt_ = start + inside;
            return std::span<const std::uint8_t>(buffer_).subspan(static_cast<std::size_t>(offset - bufferAt_));
        }
        start += run.Bytes;
    }
    return {};
}

bool ExtentPieces::ReadsWhole()
{
    if (held_ != length_)
        return false;
    for (std::uint64_t offset = 0; offset < held_;) {
        const std::span<const std::uint8_t> piece = Piece(offset);
        if (piece.empty())
            return false;
        offset += piece.size();
    }
    return true;
}
