// quillory-cli probe SOURCE: the checks of the Find command and the layout numbers a scan of
// SOURCE would use, one Name=value a line.
#include "cli/Commands.h"

#include "cli/CliScan.h"
#include "cli/SourceCheck.h"
#include "cli/UsageError.h"
#include "volume/Unit0.h"

#include <cinttypes>
#include <cstdio>
#include <string>

int RunProbeCommand(std::span<const std::string_view> args)
{
    std::string problem;
    if (args.empty())
        problem = MissingSource();
    else if (args.front().empty())
        problem = SourceKindMessage(SourceKind::Empty);
    else if (args.front().starts_with("-"))
        problem = UnknownOption(args.front());
    else if (args.size() > 1)
        problem = UnexpectedArgument(args[1]);
    if (!problem.empty())
        return RefuseUsage(problem, "usage: quillory-cli probe SOURCE\n");
    const std::string source(args.front());
    if (!SourceIsUsable(source))
        return 1;
    const std::optional<OpenVolume> volume = PrepareSource(source);
    if (!volume)
        return 1;

    const VolumeLayout& g = volume->Layout();
    std::printf("FileSystemKind=%u\n", static_cast<unsigned>(g.FileSystemKind));
    std::printf("BytesPerSector=%" PRId32 "\n", g.BytesPerSector);
    std::printf("SectorsPerCluster=%" PRId32 "\n", g.SectorsPerCluster);
    std::printf("TotalSectors=%" PRIu32 "\n", g.TotalSectors);
    std::printf("TotalClusters=%" PRIu32 "\n", g.TotalClusters);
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
