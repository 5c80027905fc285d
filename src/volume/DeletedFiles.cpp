#include "volume/DeletedFiles.h"

#include "volume/BootSector.h"
#include "volume/Unit0.h"

#include <algorithm>
#include <optional>

namespace {

// ---- FAT ----------------------------------------------------------------------------------

constexpr std::size_t MaxDirectoryBytes = 65536 * 32;   // a FAT directory holds at most 65536 entries

struct FatVolume {
    const OpenVolume* Volume = nullptr;
    bool Fat32 = false;
    std::uint32_t BytesPerSector = 0;
    std::uint64_t ClusterBytes = 0;
    std::uint32_t EndCluster = 2;   // one past the last data cluster that both the volume and the FAT hold
    std::uint32_t RootCluster = 0;  // FAT32
};

std::optional<FatVolume> DescribeFat(const OpenVolume& open)
{
    const VolumeLayout& layout = open.Layout();
    if (!IsFat(layout.FileSystemKind) || layout.BytesPerSector <= 0 || layout.SectorsPerCluster <= 0)
        return std::nullopt;
    const auto boot = ReadBootSector(open.Source());
    if (!boot)
        return std::nullopt;
    FatVolume volume;
    volume.Volume = &open;
    volume.Fat32 = layout.FileSystemKind == FileSystemKind::Fat32;
    volume.BytesPerSector = static_cast<std::uint32_t>(layout.BytesPerSector);
    const auto sectorsPerCluster = static_cast<std::uint32_t>(layout.SectorsPerCluster);
    volume.ClusterBytes = std::uint64_t{volume.BytesPerSector} * sectorsPerCluster;
    volume.RootCluster = boot->RootCluster;

    const std::uint64_t totalSectors = boot->TotalSectors16 != 0 ? boot->TotalSectors16 : boot->TotalSectors32;
    const std::uint64_t dataStart = static_cast<std::uint32_t>(layout.FatRegionEnd)
        + (volume.Fat32 ? 0u : static_cast<std::uint32_t>(layout.RootDirSectors));
    if (totalSectors <= dataStart || layout.FatRegionEnd <= 0)
        return std::nullopt;
    const std::uint64_t width = volume.Fat32 ? 4 : 2;
    // Past the highest cluster number the FAT can hold lie its end-of-chain and bad-cluster marks.
    const std::uint64_t highest = volume.Fat32 ? 0x0FFFFFF6 : 0xFFF6;
    const std::uint64_t end = std::min({2 + (totalSectors - dataStart) / sectorsPerCluster,
                                        layout.FatImage.size() / width, highest + 1});
    if (end <= 2)
        return std::nullopt;
    volume.EndCluster = static_cast<std::uint32_t>(end);
    return volume;
}

std::uint32_t FatEntry(const FatVolume& volume, std::uint32_t cluster)
{
    return volume.Volume->Layout().FatEntry(cluster);
}

bool InVolume(const FatVolume& volume, std::uint64_t cluster)
{
    return cluster >= 2 && cluster < volume.EndCluster;
}

// Appends count clusters from first to bytes, in one read.
bool AppendClusters(const FatVolume& volume, std::uint32_t first, std::uint32_t count, std::vector<std::uint8_t>& bytes)
{
    const std::size_t at = bytes.size();
    const std::uint64_t length = count * volume.ClusterBytes;
    bytes.resize(at + length);
    const OpenVolume& open = *volume.Volume;
    if (open.ReadVolumeSectors(open.Layout().FatClusterToSector(first), bytes.data() + at,
                               static_cast<std::int32_t>(length)))
        return true;
    bytes.resize(at);
    return false;
}

// The clusters of the chain from start, read in stretches of consecutive clusters. The chain
// ends at its end mark, at a free, bad or out-of-volume entry, at a cluster any directory has
// already read (a loop or a cross-link) and at the largest size a directory can have.
std::vector<std::uint8_t> ReadChain(const FatVolume& volume, std::uint32_t start, std::vector<bool>& visited)
{
    std::vector<std::uint8_t> bytes;
    std::uint32_t cluster = start;
    while (InVolume(volume, cluster) && !visited[cluster] && bytes.size() < MaxDirectoryBytes) {
        const std::uint32_t first = cluster;
        std::uint32_t count = 0;
        std::uint32_t next = 0;
        while (true) {
            visited[cluster] = true;
            ++count;
            next = FatEntry(volume, cluster);
            if (next != cluster + 1 || !InVolume(volume, next) || visited[next]
                || bytes.size() + (count + 1) * volume.ClusterBytes > MaxDirectoryBytes)
                break;
            cluster = next;
        }
        if (!AppendClusters(volume, first, count, bytes))
            break;
        cluster = next;
    }
    return bytes;
}

std::vector<std::uint8_t> ReadRoot(const FatVolume& volume, std::vector<bool>& visited)
{
    if (volume.Fat32)
        return ReadChain(volume, volume.RootCluster, visited);
    const VolumeLayout& layout = volume.Volume->Layout();
    const std::uint64_t length = std::uint64_t{static_cast<std::uint32_t>(layout.RootDirSectors)} * volume.BytesPerSector;
    std::vector<std::uint8_t> bytes(std::min<std::uint64_t>(length, MaxDirectoryBytes));
    if (!volume.Volume->ReadVolumeSectors(static_cast<std::uint32_t>(layout.FatRegionEnd), bytes.data(),
                                          static_cast<std::int32_t>(bytes.size())))
        return {};
    return bytes;
}

struct PendingDirectory {
    std::uint32_t Start = 0;
    bool Deleted = false;   // its chain is gone: only its first cluster, and only while free
};

} // namespace

void ForEachDeletedFatFile(const OpenVolume& open, const DeletedFileVisit& visit)
{
    try {
        const auto volume = DescribeFat(open);
        if (!volume)
            return;
        std::vector<bool> visited(volume->EndCluster, false);
        std::vector<PendingDirectory> pending;
        bool root = true;
        // Every directory read marks its clusters visited, so the walk reads each cluster once.
        while (root || !pending.empty()) {
            std::vector<std::uint8_t> bytes;
            bool deleted = false;
            if (root) {
                bytes = ReadRoot(*volume, visited);
                root = false;
            } else {
                const PendingDirectory directory = pending.back();
                pending.pop_back();
                deleted = directory.Deleted;
                if (!InVolume(*volume, directory.Start) || visited[directory.Start])
                    continue;
                if (deleted) {
                    if (FatEntry(*volume, directory.Start) != 0)
                        continue;   // reused since
                    visited[directory.Start] = true;
                    AppendClusters(*volume, directory.Start, 1, bytes);
                } else {
                    bytes = ReadChain(*volume, directory.Start, visited);
                }
                if (!LooksLikeDirectoryStart(bytes))
                    continue;
            }
            const DirectoryListing listing = ParseDirectoryEntries(bytes, volume->Fat32);
            for (const std::uint32_t start : listing.Subdirectories)
                pending.push_back({start, deleted});
            for (const DeletedDirectoryEntry& entry : listing.Deleted) {
                if (entry.IsDirectory) {
                    pending.push_back({entry.StartCluster, true});
                    continue;
                }
                if (entry.Size == 0 || !InVolume(*volume, entry.StartCluster))
                    continue;
                const std::uint64_t clusters = (entry.Size + volume->ClusterBytes - 1) / volume->ClusterBytes;
                if (entry.StartCluster + clusters > volume->EndCluster)
                    continue;
                if (!visit(DeletedFile{entry.Name, entry.Size, {{entry.StartCluster, clusters}}, {}, 0, 0}))
                    return;
            }
        }
    } catch (...) {
        // Out of memory on a huge volume: what was found so far stands.
    }
}

std::vector<DeletedFile> ListDeletedFatFiles(const OpenVolume& open)
{
    std::vector<DeletedFile> files;
    ForEachDeletedFatFile(open, [&files](DeletedFile&& file) {
        files.push_back(std::move(file));
        return true;
    });
    return files;
}

namespace {

// ---- NTFS ---------------------------------------------------------------------------------

constexpr std::uint64_t MftChunkBytes = 1 << 20;
constexpr std::size_t MaxRecordBytes = 65536;

struct NtfsVolume {
    const OpenVolume* Volume = nullptr;
    std::uint32_t BytesPerSector = 0;
    std::uint32_t SectorsPerCluster = 0;
    std::uint64_t ClusterBytes = 0;
    std::uint64_t Clusters = 0;     // addressable clusters of the volume
    std::size_t RecordBytes = 0;
    std::uint64_t MftCluster = 0;
};

std::optional<NtfsVolume> DescribeNtfs(const OpenVolume& open)
{
    const VolumeLayout& layout = open.Layout();
    if (layout.BytesPerSector <= 0 || layout.SectorsPerCluster <= 0)
        return std::nullopt;
    const auto boot = ReadBootSector(open.Source());
    if (!boot)
        return std::nullopt;
    NtfsVolume volume;
    volume.Volume = &open;
    volume.BytesPerSector = static_cast<std::uint32_t>(layout.BytesPerSector);
    volume.SectorsPerCluster = static_cast<std::uint32_t>(layout.SectorsPerCluster);
    volume.ClusterBytes = std::uint64_t{volume.BytesPerSector} * volume.SectorsPerCluster;
    // A last sector past any real device is a damaged field: no cluster past the limit is read.
    volume.Clusters = std::min(boot->NtfsLastSector, SectorIndexLimit) / volume.SectorsPerCluster;
    volume.MftCluster = boot->MftCluster;

    const std::int8_t size = boot->MftRecordSize;
    std::uint64_t recordBytes = 0;
    if (size > 0)
        recordBytes = static_cast<std::uint64_t>(size) * volume.ClusterBytes;
    else if (size <= -9 && size >= -16)
        recordBytes = std::uint64_t{1} << -size;
    if (recordBytes < 512 || recordBytes > MaxRecordBytes || recordBytes % 512 != 0)
        return std::nullopt;
    volume.RecordBytes = static_cast<std::size_t>(recordBytes);
    if (volume.MftCluster >= volume.Clusters)
        return std::nullopt;
    return volume;
}

bool ReadClusters(const NtfsVolume& volume, std::uint64_t first, std::uint64_t count, std::uint8_t* into)
{
    return volume.Volume->ReadVolumeSectors(first * volume.SectorsPerCluster, into,
                                            static_cast<std::int32_t>(count * volume.ClusterBytes));
}

// The runs of the MFT itself, from its own record 0, cut before the first run that leaves the
// volume; and how many records it holds.
std::optional<std::pair<std::vector<MftRun>, std::uint64_t>> MftExtent(const NtfsVolume& volume)
{
    const std::uint64_t clusters = (volume.RecordBytes + volume.ClusterBytes - 1) / volume.ClusterBytes;
    if (volume.MftCluster + clusters > volume.Clusters)
        return std::nullopt;
    std::vector<std::uint8_t> bytes(clusters * volume.ClusterBytes);
    if (!ReadClusters(volume, volume.MftCluster, clusters, bytes.data()))
        return std::nullopt;
    const auto record = ParseMftRecord(std::span(bytes).first(volume.RecordBytes));
    if (!record || !record->HasData || record->Resident)
        return std::nullopt;
    std::vector<MftRun> runs;
    for (const MftRun& run : record->Runs) {
        if (run.FirstCluster >= volume.Clusters || run.Clusters > volume.Clusters - run.FirstCluster)
            break;
        runs.push_back(run);
    }
    const std::uint64_t volumeRecords = volume.Clusters * (volume.ClusterBytes / 512) / (volume.RecordBytes / 512);
    return std::pair{runs, std::min(record->Size / volume.RecordBytes, volumeRecords)};
}

// The deleted file a record describes, when it can be restored from what the record says.
std::optional<DeletedFile> DeletedFileOf(const NtfsVolume& volume, std::span<const std::uint8_t> bytes)
{
    // The in-use flag lies outside the fixed-up bytes: a cheap test before the whole parse.
    if (bytes[0] != 'F' || bytes[1] != 'I' || bytes[2] != 'L' || bytes[3] != 'E' || (bytes[0x16] & 1) != 0)
        return std::nullopt;
    const auto record = ParseMftRecord(bytes);
    if (!record || record->InUse || record->IsDirectory || record->IsExtension || record->Name.empty()
        || !record->HasData || record->Sparse || record->Unreadable || record->Size == 0)
        return std::nullopt;
    DeletedFile file;
    file.Name = record->Name;
    file.Size = record->Size;
    file.LatestTime = record->LatestTime;
    file.Sequence = record->Sequence;
    if (record->Resident) {
        file.ResidentData = record->ResidentData;
        return file;
    }
    // Counted in clusters: a hostile run list's cluster count times the cluster size could wrap.
    std::uint64_t needed = record->Size / volume.ClusterBytes + (record->Size % volume.ClusterBytes != 0 ? 1 : 0);
    if (needed > record->Clusters)
        return std::nullopt;
    for (const MftRun& run : record->Runs) {
        if (needed == 0)
            break;
        if (run.FirstCluster >= volume.Clusters || run.Clusters > volume.Clusters - run.FirstCluster)
            return std::nullopt;
        // A picture in more pieces than this is a damaged run list, not a file to read.
        if (file.Extents.size() == MaxFileExtents)
            return std::nullopt;
        const std::uint64_t take = std::min(needed, run.Clusters);
        file.Extents.push_back({run.FirstCluster, take});
        needed -= take;
    }
    return file;
}

} // namespace

void ForEachDeletedNtfsFile(const OpenVolume& open, const DeletedFileVisit& visit)
{
    try {
        const auto volume = DescribeNtfs(open);
        if (!volume)
            return;
        const auto extent = MftExtent(*volume);
        if (!extent)
            return;
        const auto& [runs, records] = *extent;

        // The MFT is read in big pieces of whole clusters; a record may straddle two of them
        // (clusters smaller than a record, or a run boundary) and is put together in pending.
        const std::uint64_t chunkClusters = std::max<std::uint64_t>(1, MftChunkBytes / volume->ClusterBytes);
        std::vector<std::uint8_t> chunk;
        std::vector<std::uint8_t> pending;
        std::uint64_t seen = 0;
        for (const MftRun& run : runs) {
            for (std::uint64_t done = 0; done < run.Clusters && seen < records;) {
                const std::uint64_t count = std::min(chunkClusters, run.Clusters - done);
                chunk.assign(count * volume->ClusterBytes, 0);
                ReadClusters(*volume, run.FirstCluster + done, count, chunk.data());
                done += count;
                std::span<const std::uint8_t> rest(chunk);
                while (!rest.empty() && seen < records) {
                    std::span<const std::uint8_t> record;
                    if (!pending.empty() || rest.size() < volume->RecordBytes) {
                        const std::size_t take = std::min(volume->RecordBytes - pending.size(), rest.size());
                        pending.insert(pending.end(), rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(take));
                        rest = rest.subspan(take);
                        if (pending.size() < volume->RecordBytes)
                            break;
                        record = pending;
                    } else {
                        record = rest.first(volume->RecordBytes);
                        rest = rest.subspan(volume->RecordBytes);
                    }
                    ++seen;
                    auto file = DeletedFileOf(*volume, record);
                    pending.clear();
                    if (file && !visit(std::move(*file)))
                        return;
                }
            }
        }
    } catch (...) {
        // Out of memory on a huge volume: what was found so far stands.
    }
}

std::vector<DeletedFile> ListDeletedNtfsFiles(const OpenVolume& open)
{
    std::vector<DeletedFile> files;
    ForEachDeletedNtfsFile(open, [&files](DeletedFile&& file) {
        files.push_back(std::move(file));
        return true;
    });
    return files;
}

void ForEachDeletedFile(const OpenVolume& volume, const DeletedFileVisit& visit)
{
    switch (volume.Layout().FileSystemKind) {
    case FileSystemKind::Fat16:
    case FileSystemKind::Fat32:
        ForEachDeletedFatFile(volume, visit);
        return;
    case FileSystemKind::Ntfs:
        ForEachDeletedNtfsFile(volume, visit);
        return;
    case FileSystemKind::Exfat:
        try {
            for (DeletedFile& file : ListDeletedExfatFiles(volume))
                if (!visit(std::move(file)))
                    return;
        } catch (...) {
            // As the other walks: an exception of visit ends the walk.
        }
        return;
    case FileSystemKind::None:
        break;
    }
}
