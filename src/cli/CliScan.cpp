#include "cli/CliScan.h"

#include "cli/AccessHint.h"
#include "cli/OrderedDecoding.h"
#include "cli/SourceCheck.h"
#include "discovery/FindPreparation.h"
#include "discovery/FindRun.h"

#include <cstdio>
#include <memory>

#include <sys/stat.h>

std::optional<OpenVolume> PrepareSource(const std::string& source)
{
    PreparedFind ready = PrepareFind(VolumeSource::Open(source));
    if (ready.Volume)
        return std::move(ready.Volume);
    const FindPreparation prepared = ready.Result;
    struct stat info {};
    if (prepared == FindPreparation::DriveUnreadable && ::stat(source.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        // An image file: its owner's permission is the fix, not root or a device group.
        std::fprintf(stderr, "%s\n", UnreadableImageFileMessage().c_str());
        return std::nullopt;
    }
    std::fprintf(stderr, "%s\n", FindPreparationMessage(prepared).c_str());
    if (prepared == FindPreparation::DriveUnreadable)
        std::fputs(AccessHint(OwnCommandLine(), source).c_str(), stderr);
    return std::nullopt;
}

void ScanPreparedVolume(const OpenVolume& volume, TerminalScanHost& host, FoundImages& finds, int jobs)
{
    finds.Reset();
    InstallStopRequestHandler();
    std::unique_ptr<OrderedDecoding> decoding;
    if (jobs > 1) {
        try {
            decoding = std::make_unique<OrderedDecoding>(finds, jobs);
        } catch (...) {
            // No threads or no memory for them: the one-thread scan gives the same finds.
        }
    }
    host.BeginScan(VolumeBytes(volume.Layout()), decoding.get());
    RunPreparedFind(volume, host);
    host.EndScan();
}
