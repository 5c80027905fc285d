// Loading the layout of an exFAT volume for a scan: the checked boot sector and the allocation
// bitmap, found through the root directory and read through its FAT chain.
#include "volume/Unit0.h"

#include "volume/ExfatLayout.h"

#include <algorithm>
#include <array>
#include <new>
#include <optional>
#include <unordered_set>
#include <vector>

namespace {

constexpr std::uint32_t ExfatEndOfChain = 0xFFFFFFFF;
// The root directory is searched this far for the bitmap entry, which the formatter puts first.
constexpr std::uint64_t LongestRootSearch = std::uint64_t{16} << 20;
constexpr std::uint64_t FatBlockBytes = 64 * 1024;

// Entries of the FAT in use, read from the volume a block at a time as a chain asks for them.
class FatEntryReader {
public:
    FatEntryReader(const VolumeSource& source, const ExfatLayout& layout)
        : source_(source), layout_(layout), start_(ExfatActiveFatOffset(layout)), bytes_(ExfatFatBytesNeeded(layout))
    {
    }

    // The entry of heap cluster; nothing when it cannot be read.
    std::optional<std::uint32_t> Next(std::uint64_t cluster)
    {
        const std::uint64_t at = cluster * 4;
        if (!ExfatClusterInHeap(layout_, cluster) || at + 4 > bytes_)
            return std::nullopt;
        const std::uint64_t block = at / FatBlockBytes * FatBlockBytes;
        if (!held_ || *held_ != block) {
            held_.reset();
            const std::uint64_t length = std::min(FatBlockBytes, bytes_ - block);
            block_.assign(static_cast<std::size_t>(length), 0);
            if (!source_.Read(start_ + block, block_.data(), block_.size()))
                return std::nullopt;
            held_ = block;
        }
        const std::size_t offset = static_cast<std::size_t>(at - block);
        if (offset + 4 > block_.size())
            return std::nullopt;
        return block_[offset] | block_[offset + 1] << 8 | block_[offset + 2] << 16 | std::uint32_t{block_[offset + 3]} << 24;
    }

private:
    const VolumeSource& source_;
    const ExfatLayout& layout_;
    std::uint64_t start_ = 0;
    std::uint64_t bytes_ = 0;
    std::optional<std::uint64_t> held_;
    std::vector<std::uint8_t> block_;
};

// Reads the chain from first into out until it holds length bytes, the chain ends, leaves the
// heap or comes back to a cluster it has passed, or a read fails. Clusters in a row are read at
// once.
void ReadChainInto(const VolumeSource& source, const ExfatLayout& layout, FatEntryReader& fat, std::uint32_t first,
                   std::uint64_t length, std::vector<std::uint8_t>& out)
{
    const std::uint64_t clusterBytes = layout.BytesPerCluster();
    std::unordered_set<std::uint64_t> passed;
    std::uint64_t cluster = first;
    while (out.size() < length && ExfatClusterInHeap(layout, cluster) && passed.insert(cluster).second) {
        // A stretch of consecutive clusters, as far as the chain runs straight and length needs.
        const std::uint64_t start = cluster;
        std::uint64_t count = 1;
        std::optional<std::uint32_t> next = fat.Next(cluster);
        while (next && *next == cluster + 1 && out.size() + (count + 1) * clusterBytes <= length
               && count < (std::uint64_t{64} << 20) / clusterBytes && passed.insert(*next).second) {
            cluster = *next;
            ++count;
            next = fat.Next(cluster);
        }
        const std::uint64_t take = std::min(count * clusterBytes, length - out.size());
        const std::size_t at = out.size();
        out.resize(at + static_cast<std::size_t>(take));
        if (!source.Read(*ExfatClusterOffset(layout, start), out.data() + at, static_cast<std::size_t>(take))) {
            out.resize(at);
            return;
        }
        if (!next || *next == ExfatEndOfChain)
            return;
        cluster = *next;
    }
}

// The root directory's bytes up to the cluster that holds its end-of-directory mark.
std::vector<std::uint8_t> ReadRootDirectory(const VolumeSource& source, const ExfatLayout& layout, FatEntryReader& fat)
{
    std::vector<std::uint8_t> root;
    const std::uint64_t clusterBytes = layout.BytesPerCluster();
    std::unordered_set<std::uint64_t> passed;
    std::uint64_t cluster = layout.RootCluster;
    while (root.size() + clusterBytes <= LongestRootSearch && ExfatClusterInHeap(layout, cluster)
           && passed.insert(cluster).second) {
        const std::size_t at = root.size();
        root.resize(at + static_cast<std::size_t>(clusterBytes));
        if (!source.Read(*ExfatClusterOffset(layout, cluster), root.data() + at, static_cast<std::size_t>(clusterBytes))) {
            root.resize(at);
            break;
        }
        bool ended = false;
        for (std::size_t entry = at; entry < root.size(); entry += ExfatEntryBytes)
            ended = ended || root[entry] == ExfatEndOfDirectory;
        const std::optional<std::uint32_t> next = fat.Next(cluster);
        if (ended || !next || *next == ExfatEndOfChain)
            break;
        cluster = *next;
    }
    return root;
}

ExfatLoad LoadExfat(const VolumeSource& source, VolumeLayout& layout)
{
    std::array<std::uint8_t, 512> boot{};
    if (!source.Read(0, boot.data(), boot.size()))
        return {ExfatLoadFault::BootSector, ExfatBootFault::TooShort};
    const ExfatBootParse parsed = ParseExfatBootSector(boot);
    if (!parsed.Layout)
        return {ExfatLoadFault::BootSector, parsed.Fault};
    layout.Exfat = *parsed.Layout;
    layout.BytesPerSector = static_cast<std::int32_t>(layout.Exfat.BytesPerSector());
    layout.SectorsPerCluster = std::int32_t{1} << layout.Exfat.SectorsPerClusterShift;

    FatEntryReader fat(source, layout.Exfat);
    const std::vector<std::uint8_t> root = ReadRootDirectory(source, layout.Exfat, fat);
    const std::optional<ExfatBitmapEntry> entry = FindAllocationBitmap(root, layout.Exfat);
    if (!entry)
        return {ExfatLoadFault::NoBitmap, ExfatBootFault::None};
    // At most one bit a heap cluster, and none for clusters past the end of the device: whatever
    // the entry or the boot sector claims beyond that is never read.
    std::uint64_t bitmapBytes = ExfatBitmapBytesToRead(layout.Exfat, *entry);
    if (layout.TotalSectors > 0) {
        const std::uint64_t volumeBytes = std::uint64_t{layout.TotalSectors} * static_cast<std::uint32_t>(layout.BytesPerSector);
        const std::uint64_t heapStart = std::uint64_t{layout.Exfat.ClusterHeapOffset} << layout.Exfat.BytesPerSectorShift;
        const std::uint64_t clusters = volumeBytes > heapStart ? (volumeBytes - heapStart) / layout.Exfat.BytesPerCluster() : 0;
        bitmapBytes = std::min(bitmapBytes, (clusters + 7) / 8);
    }
    ReadChainInto(source, layout.Exfat, fat, entry->FirstCluster, bitmapBytes, layout.AllocationBitmap);
    if (layout.AllocationBitmap.empty())
        return {ExfatLoadFault::BitmapUnread, ExfatBootFault::None};
    return {};
}

} // namespace

std::uint64_t VolumeLayout::ExfatClusterToSector(std::uint64_t cluster) const
{
    return std::uint64_t{Exfat.ClusterHeapOffset} + ((cluster - ExfatFirstCluster) << Exfat.SectorsPerClusterShift);
}

ExfatLoad LoadExfatLayout(const VolumeSource& source, VolumeLayout& layout)
{
    layout.AllocationBitmap.clear();
    try {
        return LoadExfat(source, layout);
    } catch (const std::bad_alloc&) {
        layout.AllocationBitmap.clear();
        return {ExfatLoadFault::BitmapUnread, ExfatBootFault::None};
    }
}
