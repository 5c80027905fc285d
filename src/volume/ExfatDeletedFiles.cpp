// Deleted files of an exFAT volume: the File entry sets whose InUse bit is clear, found in the
// directories reachable from the root, with their clusters where all of them are still free.
#include "volume/DeletedFiles.h"

#include "volume/ExfatChain.h"
#include "volume/ExfatDirectory.h"
#include "volume/ExfatLayout.h"
#include "volume/Unit0.h"

#include <algorithm>
#include <set>

namespace {

// exFAT directories are at most 256 MiB; a walk reads no more directories than this in all.
constexpr std::uint64_t LargestExfatDirectory = std::uint64_t{256} << 20;
constexpr std::size_t MostExfatDirectories = 1 << 16;

struct ExfatDirectoryToRead {
    ExfatFileEntry Entry;
    bool Deleted = false;   // its clusters count only while still free
};

// The first length bytes of the extents, in order; as far as they could be read.
std::vector<std::uint8_t> ReadExfatExtents(const OpenVolume& volume, const std::vector<FileExtent>& extents,
                                           std::uint64_t length)
{
    const ExfatLayout& layout = volume.Layout().Exfat;
    std::vector<std::uint8_t> bytes;
    for (const FileExtent& extent : extents) {
        if (bytes.size() >= length)
            break;
        const std::uint64_t part = std::min(extent.Clusters * layout.BytesPerCluster(), length - bytes.size());
        const std::size_t at = bytes.size();
        bytes.resize(at + static_cast<std::size_t>(part));
        if (!volume.Source().Read(*ExfatClusterOffset(layout, extent.FirstCluster), bytes.data() + at,
                                  static_cast<std::size_t>(part))) {
            bytes.resize(at);
            break;
        }
    }
    return bytes;
}

// One past the last heap cluster that lies wholly inside the volume, by the boot sector and,
// when known, by the size of the device or image.
std::uint64_t HeldClusterEnd(const VolumeLayout& whole)
{
    const ExfatLayout& layout = whole.Exfat;
    std::uint64_t volumeBytes = layout.VolumeBytes();
    if (whole.TotalSectors > 0)
        volumeBytes = std::min(volumeBytes, std::uint64_t{whole.TotalSectors} * layout.BytesPerSector());
    const std::uint64_t heapStart = std::uint64_t{layout.ClusterHeapOffset} << layout.BytesPerSectorShift;
    if (volumeBytes <= heapStart)
        return ExfatFirstCluster;
    return std::min(layout.ClusterEnd(), ExfatFirstCluster + (volumeBytes - heapStart) / layout.BytesPerCluster());
}

} // namespace

std::vector<DeletedFile> ListDeletedExfatFiles(const OpenVolume& volume)
{
    std::vector<DeletedFile> files;
    const VolumeLayout& whole = volume.Layout();
    if (whole.FileSystemKind != FileSystemKind::Exfat || whole.AllocationBitmap.empty())
        return files;
    try {
        const ExfatLayout& layout = whole.Exfat;
        const std::uint64_t clusterBytes = layout.BytesPerCluster();
        // The boot sector may claim more clusters than the volume holds: nothing past the volume
        // is read or held, neither clusters nor their FAT entries.
        const std::uint64_t heldEnd = HeldClusterEnd(whole);
        // The FAT in use, for chained directories and files; one that cannot be read leaves
        // only the runs of files without a chain.
        std::vector<std::uint8_t> fat(static_cast<std::size_t>(heldEnd * 4));
        if (!volume.Source().Read(ExfatActiveFatOffset(layout), fat.data(), fat.size()))
            fat.clear();
        const ExfatClusterTest anyCluster = [heldEnd](std::uint64_t cluster) { return cluster < heldEnd; };
        const ExfatClusterTest freeCluster = [&whole, heldEnd](std::uint64_t cluster) {
            return cluster < heldEnd && whole.ExfatClusterIsFree(cluster);
        };

        std::set<std::uint64_t> seen{layout.RootCluster};
        std::vector<ExfatDirectoryToRead> pending;
        bool root = true;
        while (root || !pending.empty()) {
            std::vector<std::uint8_t> bytes;
            bool deleted = false;
            if (root) {
                const ExfatClusters clusters = ExfatChainToEnd(layout, fat, layout.RootCluster,
                                                               LargestExfatDirectory / clusterBytes, anyCluster);
                bytes = ReadExfatExtents(volume, clusters.Extents, LargestExfatDirectory);
                root = false;
            } else {
                const ExfatDirectoryToRead directory = std::move(pending.back());
                pending.pop_back();
                deleted = directory.Deleted;
                const ExfatFileEntry& entry = directory.Entry;
                const std::uint64_t length = std::min(entry.DataLength, LargestExfatDirectory);
                // A deleted directory's clusters count as far as they are still free.
                const ExfatClusters clusters = ExfatFileClusters(layout, fat, entry.FirstCluster, length, entry.NoFatChain,
                                                                 deleted ? freeCluster : anyCluster);
                bytes = ReadExfatExtents(volume, clusters.Extents, length);
            }
            const ExfatDirectoryListing listing = ParseExfatDirectory(bytes);
            for (const ExfatFileEntry& entry : listing.Live)
                if (entry.IsDirectory && seen.size() < MostExfatDirectories && seen.insert(entry.FirstCluster).second)
                    pending.push_back({entry, deleted});
            for (const ExfatFileEntry& entry : listing.Deleted) {
                if (entry.IsDirectory) {
                    if (seen.size() < MostExfatDirectories && seen.insert(entry.FirstCluster).second)
                        pending.push_back({entry, true});
                    continue;
                }
                if (entry.DataLength == 0)
                    continue;
                // Followed only while every cluster is free: one that is in use again holds
                // another file's bytes now.
                ExfatClusters clusters = ExfatFileClusters(layout, fat, entry.FirstCluster, entry.DataLength,
                                                           entry.NoFatChain, freeCluster);
                if (clusters.Complete)
                    files.push_back({entry.Name, entry.DataLength, std::move(clusters.Extents), {}});
            }
        }
    } catch (...) {
        // Out of memory on a huge volume: what was found so far stands.
    }
    return files;
}
