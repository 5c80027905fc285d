// Fuzzes the exFAT parsers: the input is a boot sector (512 bytes) followed by bytes that serve
// as the root directory, the allocation bitmap and the FAT all at once. Then the same input as a
// whole volume, read as a Find reads it: the layout with its allocation bitmap, the deleted-file
// list of thorough mode, and the default scan over the free clusters.
#include "discovery/Scans.h"
#include "volume/DeletedFiles.h"
#include "volume/ExfatChain.h"
#include "volume/ExfatDirectory.h"
#include "volume/ExfatLayout.h"
#include "volume/Unit0.h"

#include <cstdint>
#include <cstdlib>
#include <span>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// The input as the bytes of a volume source: a memory file of its own, gone with its descriptor.
VolumeSource SourceOf(std::span<const std::uint8_t> input)
{
    FileDescriptor file(::memfd_create("fuzz-exfat", MFD_CLOEXEC));
    if (!file.Valid())
        std::abort();
    std::size_t done = 0;
    while (done < input.size()) {
        const ssize_t written = ::write(file.Get(), input.data() + done, input.size() - done);
        if (written <= 0)
            std::abort();
        done += static_cast<std::size_t>(written);
    }
    return VolumeSource("fuzz-exfat", std::move(file));
}

// A host that runs to the end and checks each candidate's cluster instead of decoding it.
class CheckingHost : public ScanHost {
public:
    explicit CheckingHost(const VolumeLayout& layout) : layout_(layout) {}
    void PumpMessages() noexcept override {}
    bool OperationRunning() const noexcept override { return true; }
    int GaugePercent() const noexcept override { return gauge_; }
    void AdvanceGauge() noexcept override { gauge_ += gauge_ < 100 ? 1 : 0; }
    void AddFoundImage(ImageKinds, MemoryStream& stream, FoundCluster cluster) noexcept override
    {
        // A candidate lies in a run that starts at a free cluster of the heap (a lone free
        // cluster is read with the 31 after it, as on FAT), and its bytes are never empty.
        const std::uint64_t at = static_cast<std::uint32_t>(cluster);
        bool runStartsFree = false;
        for (std::uint64_t back = 0; back < 32 && back <= at; ++back)
            runStartsFree = runStartsFree || layout_.ExfatClusterIsFree(at - back);
        if (!runStartsFree || stream.Size() == 0)
            std::abort();
    }

private:
    const VolumeLayout& layout_;
    int gauge_ = 0;
};

void FuzzWholeVolume(std::span<const std::uint8_t> input)
{
    VolumeSource source = SourceOf(input);
    VolumeLayout layout;
    layout.FileSystemKind = FileSystemKind::Exfat;
    // As Find preparation measures it before the layout: the size at the boot sector's sectors.
    const ExfatBootParse boot = ParseExfatBootSector(input);
    layout.BytesPerSector = boot.Layout ? static_cast<std::int32_t>(boot.Layout->BytesPerSector()) : 512;
    layout.TotalSectors = static_cast<std::uint32_t>(input.size() / static_cast<std::size_t>(layout.BytesPerSector));
    const ExfatLoad load = LoadExfatLayout(source, layout);
    if ((load.Fault == ExfatLoadFault::None) == layout.AllocationBitmap.empty())
        std::abort();
    if (load.Fault != ExfatLoadFault::None)
        return;
    // Never more bitmap than one bit a cluster, never more than the volume holds.
    if (layout.AllocationBitmap.size() > (std::uint64_t{layout.Exfat.ClusterCount} + 7) / 8
        || layout.AllocationBitmap.size() > input.size())
        std::abort();
    layout.TotalClusters = layout.TotalSectors / static_cast<std::uint32_t>(layout.SectorsPerCluster);
    auto shared = std::make_shared<VolumeLayout>(layout);
    const OpenVolume volume(std::move(source), shared);

    const std::uint64_t clusterBytes = layout.ClusterBytes();
    for (const DeletedFile& file : ListDeletedExfatFiles(volume)) {
        // Every cluster the size needs, each free, none more.
        std::uint64_t clusters = 0;
        for (const FileExtent& extent : file.Extents)
            for (std::uint64_t i = 0; i < extent.Clusters; ++i, ++clusters)
                if (!layout.ExfatClusterIsFree(extent.FirstCluster + i))
                    std::abort();
        if (file.Name.empty() || clusters != (file.Size + clusterBytes - 1) / clusterBytes)
            std::abort();
    }
    CheckingHost host(layout);
    ExFATFind(volume, host);
}

// The clusters of a result, checked to lie inside the heap in extents of at least one cluster.
std::uint64_t CheckedTotal(const ExfatLayout& layout, const ExfatClusters& clusters)
{
    std::uint64_t total = 0;
    for (const FileExtent& extent : clusters.Extents) {
        if (extent.Clusters == 0 || !ExfatClusterInHeap(layout, extent.FirstCluster)
            || !ExfatClusterInHeap(layout, extent.FirstCluster + extent.Clusters - 1))
            std::abort();
        total += extent.Clusters;
    }
    return total;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> input(data, size);
    const ExfatBootParse boot = ParseExfatBootSector(input);
    if (boot.Layout.has_value() != (boot.Fault == ExfatBootFault::None))
        std::abort();
    const std::span<const std::uint8_t> rest = size > 512 ? input.subspan(512) : std::span<const std::uint8_t>();

    const ExfatDirectoryListing listing = ParseExfatDirectory(rest);
    // A set takes at least three entries: File, Stream Extension, one File Name.
    if ((listing.Deleted.size() + listing.Live.size()) * 3 * 32 > rest.size())
        std::abort();
    for (const auto* entries : {&listing.Deleted, &listing.Live})
        for (const ExfatFileEntry& entry : *entries)
            if (entry.Name.empty())
                std::abort();
    FuzzWholeVolume(input);
    if (!boot.Layout)
        return 0;

    const ExfatLayout& layout = *boot.Layout;
    (void)FindAllocationBitmap(rest, layout);
    (void)ExfatClusterOffset(layout, layout.RootCluster);
    const ExfatClusterTest free = [&](std::uint64_t cluster) { return ExfatClusterFree(rest, layout, cluster); };
    for (const ExfatFileEntry& entry : listing.Deleted) {
        // No more clusters than the length asks for, and all of them when Complete.
        const std::uint64_t wanted = entry.DataLength / layout.BytesPerCluster() + (entry.DataLength % layout.BytesPerCluster() != 0);
        const ExfatClusters clusters = ExfatFileClusters(layout, rest, entry.FirstCluster, entry.DataLength, entry.NoFatChain, free);
        const std::uint64_t total = CheckedTotal(layout, clusters);
        if (total > wanted || (clusters.Complete && total != wanted))
            std::abort();
    }
    const ExfatClusters root = ExfatChainToEnd(layout, rest, layout.RootCluster, 4096, [](std::uint64_t) { return true; });
    if (CheckedTotal(layout, root) > 4096)
        std::abort();
    return 0;
}
