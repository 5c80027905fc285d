// Reading the raw volume of a drive, read-only, through the descriptor its operation holds.
#include "volume/Unit0.h"

bool ReadVolumeSectors(const VolumeSource& source, const VolumeLayout& layout, std::uint32_t sector, void* buffer,
                       std::int32_t count)
{
    if (count < 0)
        return false;
    // The sector index is unsigned 32-bit; the offset it gives needs up to 48 bits.
    const std::uint64_t offset = std::uint64_t{sector} * static_cast<std::uint32_t>(layout.BytesPerSector);
    return source.Read(offset, buffer, static_cast<std::size_t>(count));
}

OpenVolume::OpenVolume(VolumeSource source, std::shared_ptr<const VolumeLayout> layout)
    : source_(std::move(source)), layout_(layout ? std::move(layout) : std::make_shared<const VolumeLayout>())
{
}

bool OpenVolume::ReadVolumeSectors(std::uint32_t sector, void* buffer, std::int32_t count) const
{
    return ::ReadVolumeSectors(source_, *layout_, sector, buffer, count);
}
