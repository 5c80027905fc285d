// quillory-cli probe SOURCE [--partition N]: the partitions of SOURCE when it holds a table, then
// the checks of the Find command and the layout numbers a scan of the chosen volume would use,
// one Name=value a line. An E01 image says so first, with its segment files and media size.
#include "cli/Commands.h"

#include "cli/CliScan.h"
#include "cli/PartitionChoice.h"
#include "cli/SourceCheck.h"
#include "cli/UsageError.h"
#include "volume/Unit0.h"

#include <cinttypes>
#include <cstdio>
#include <string>

int RunProbeCommand(std::span<const std::string_view> args)
{
    std::string problem;
    std::string source;
    std::optional<int> partition;
    for (std::size_t i = 0; i < args.size() && problem.empty(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--partition") {
            problem = TakeNumberOption(args, i, partition, ParsePartitionNumber, BadPartitionNumber);
        } else if (arg.empty()) {
            problem = SourceKindMessage(SourceKind::Empty);
        } else if (arg.starts_with("-")) {
            problem = UnknownOption(arg);
        } else if (!source.empty()) {
            problem = UnexpectedArgument(arg);
        } else {
            source = arg;
        }
    }
    if (problem.empty() && source.empty())
        problem = MissingSource();
    if (!problem.empty())
        return RefuseUsage(problem, "usage: quillory-cli probe SOURCE [--partition N]\n");
    if (!SourceIsUsable(source))
        return 1;

    VolumeSource chosen = VolumeSource::Open(source);
    if (ReportImageProblem(chosen))
        return 1;
    if (const EwfImage* image = chosen.Image())
        std::printf("ImageFormat=E01\nImageSegments=%d\nMediaSize=%" PRIu64 "\n", image->Segments(), image->MediaSize());
    if (chosen.Holds()) {
        PartitionChoice choice = ChoosePartition(std::move(chosen), partition);
        std::fputs(PartitionLines(choice.Table).c_str(), stdout);
        if (!choice.Volume) {
            // With several to choose from, the list is what was asked for.
            if (choice.SeveralScannable)
                return 0;
            std::fputs(choice.Problem.c_str(), stderr);
            return 1;
        }
        chosen = std::move(*choice.Volume);
    }
    const std::optional<OpenVolume> volume = PrepareChosenVolume(std::move(chosen), source);
    if (!volume)
        return 1;

    const VolumeLayout& g = volume->Layout();
    std::printf("FileSystemKind=%u\n", static_cast<unsigned>(g.FileSystemKind));
    std::printf("BytesPerSector=%" PRId32 "\n", g.BytesPerSector);
    std::printf("SectorsPerCluster=%" PRId32 "\n", g.SectorsPerCluster);
    std::printf("TotalSectors=%" PRIu64 "\n", g.TotalSectors);
    std::printf("TotalClusters=%" PRIu64 "\n", g.TotalClusters);
    if (g.FileSystemKind == FileSystemKind::Ntfs) {
        std::printf("ClusterBitmapLength=%" PRIu64 "\n", g.ClusterBitmapLength);
        std::string runs;
        for (const DataRun& run : g.DataRuns) {
            if (!runs.empty())
                runs += ',';
            runs += std::to_string(run.StartCluster) + '+' + std::to_string(run.Length);
        }
        std::printf("DataRuns=%s\n", runs.c_str());
    } else if (g.FileSystemKind == FileSystemKind::Exfat) {
        std::printf("FatOffset=%" PRIu32 "\n", g.Exfat.FatOffset);
        std::printf("ClusterHeapOffset=%" PRIu32 "\n", g.Exfat.ClusterHeapOffset);
        std::printf("ClusterCount=%" PRIu32 "\n", g.Exfat.ClusterCount);
        std::printf("RootCluster=%" PRIu32 "\n", g.Exfat.RootCluster);
        std::printf("AllocationBitmapBytes=%zu\n", g.AllocationBitmap.size());
    } else {
        std::printf("FatRegionEnd=%" PRId32 "\n", g.FatRegionEnd);
        std::printf("RootDirSectors=%" PRId32 "\n", g.RootDirSectors);
        std::printf("FatBytes=%" PRId32 "\n", g.FatBytes);
    }
    return 0;
}
