#include "cli/CliScan.h"

#include "cli/AccessHint.h"
#include "cli/OrderedDecoding.h"
#include "cli/SourceCheck.h"
#include "discovery/FindPreparation.h"
#include "discovery/FindRun.h"
#include "platform/ControlCharacters.h"

#include <cstdio>
#include <memory>

#include <sys/stat.h>

bool PrepareSource(const std::string& source)
{
    const FindPreparation prepared = PrepareFind(source);
    if (prepared == FindPreparation::Ready)
        return true;
    struct stat info {};
    if (prepared == FindPreparation::DriveUnreadable && ::stat(source.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        // An image file: its owner's permission is the fix, not root or a device group.
        std::fprintf(stderr, "%s\n", UnreadableImageFileMessage().c_str());
        return false;
    }
    std::string message = FindPreparationMessage(prepared);
    if (prepared == FindPreparation::DriveNotFound)
        message += " (" + VisibleText(source) + ")";
    std::fprintf(stderr, "%s\n", message.c_str());
    if (prepared == FindPreparation::DriveUnreadable)
        std::fputs(AccessHint(OwnCommandLine(), source).c_str(), stderr);
    return false;
}

void ScanPreparedVolume(TerminalScanHost& host, FoundImages& finds, int jobs)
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
    host.BeginScan(decoding.get());
    RunPreparedFind(host);
    host.EndScan();
}
