// Reading the raw volume of a drive, read-only, through the descriptor its operation holds.
#include "volume/Unit0.h"

#include <limits>

bool ReadVolumeSectors(const VolumeSource& source, const VolumeLayout& layout, std::uint64_t sector, void* buffer,
                       std::int32_t count)
{
    if (count < 0)
        return false;
    // A wrapped cluster or a damaged field can name any 64-bit sector: one whose byte offset does
    // not fit a file offset is a read past the end.
    const std::uint64_t bytesPerSector = static_cast<std::uint32_t>(layout.BytesPerSector);
    if (bytesPerSector != 0 && sector > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) / bytesPerSector)
        return source.Read(std::numeric_limits<std::uint64_t>::max(), buffer, static_cast<std::size_t>(count));
    return source.Read(sector * bytesPerSector, buffer, static_cast<std::size_t>(count));
}

OpenVolume::OpenVolume(VolumeSource source, std::shared_ptr<const VolumeLayout> layout)
    : source_(std::move(source)), layout_(layout ? std::move(layout) : std::make_shared<const VolumeLayout>())
{
}

bool OpenVolume::ReadVolumeSectors(std::uint64_t sector, void* buffer, std::int32_t count) const
{
    return ::ReadVolumeSectors(source_, *layout_, sector, buffer, count);
}
