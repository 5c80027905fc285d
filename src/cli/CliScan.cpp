#include "cli/CliScan.h"

#include "cli/AccessHint.h"
#include "cli/PartitionChoice.h"
#include "cli/SourceCheck.h"
#include "discovery/FindPreparation.h"
#include "discovery/FindRun.h"
#include "discovery/ParallelAcceptance.h"
#include "platform/ControlCharacters.h"

#include <cstdio>
#include <memory>

#include <sys/stat.h>

std::optional<OpenVolume> PrepareSource(const std::string& source, std::optional<int> partition)
{
    VolumeSource opened = VolumeSource::Open(source);
    if (ReportImageProblem(opened))
        return std::nullopt;
    // A source that cannot be opened is reported by the preparation, as it always was.
    if (opened.Holds()) {
        PartitionChoice choice = ChoosePartition(std::move(opened), partition);
        if (!choice.Volume) {
            std::fputs(choice.Problem.c_str(), stderr);
            return std::nullopt;
        }
        opened = std::move(*choice.Volume);
    }
    return PrepareChosenVolume(std::move(opened), source);
}

std::optional<OpenVolume> PrepareChosenVolume(VolumeSource volume, const std::string& source)
{
    PreparedFind ready = PrepareFind(std::move(volume));
    if (ready.Volume)
        return std::move(ready.Volume);
    const FindPreparation prepared = ready.Result;
    struct stat info {};
    if (prepared == FindPreparation::DriveUnreadable && ::stat(source.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        // An image file: its owner's permission is the fix, not root or a device group.
        std::fprintf(stderr, "%s\n", UnreadableImageFileMessage().c_str());
        return std::nullopt;
    }
    std::string message = FindPreparationMessage(prepared);
    if (prepared == FindPreparation::DriveNotFound)
        message += " (" + VisibleText(source) + ")";
    std::fprintf(stderr, "%s\n", message.c_str());
    if (prepared == FindPreparation::DriveUnreadable)
        std::fputs(AccessHint(OwnCommandLine(), source).c_str(), stderr);
    return std::nullopt;
}

void ScanPreparedVolume(const OpenVolume& volume, TerminalScanHost& host, FoundImages& finds, int jobs)
{
    finds.Reset();
    InstallStopRequestHandler();
    // Without threads (--jobs 1, or none to be had) each run is read and each candidate decoded
    // on the spot; the finds are the same either way.
    ParallelAcceptance decoding(finds, jobs > 1 ? jobs : 0);
    host.BeginScan(VolumeBytes(volume.Layout()), decoding.Running() ? &decoding : nullptr);
    RunPreparedFind(volume, host, jobs > 1);
    host.EndScan();
}
