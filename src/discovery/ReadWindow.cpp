#include "discovery/ReadWindow.h"

#include <limits>

void ReadWindow::DropBefore(std::uint64_t cluster)
{
    skip_ += static_cast<std::size_t>((cluster - first_) * clusterBytes_);
    first_ = cluster;
    if (skip_ > bytes_.size() / 2) {
        bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(skip_));
        skip_ = 0;
    }
}

bool ReadWindow::Extend(std::uint64_t count)
{
    const std::uint64_t bytes = count * clusterBytes_;
    if (count == 0 || bytes > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
        return false;
    const std::uint32_t sector = space_.Sector(End());
    const std::size_t at = bytes_.size();
    bytes_.resize(at + static_cast<std::size_t>(bytes));
    if (!volume_.ReadVolumeSectors(sector, bytes_.data() + at, static_cast<std::int32_t>(bytes))) {
        bytes_.resize(at);
        return false;
    }
    return true;
}
