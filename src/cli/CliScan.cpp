#include "cli/CliScan.h"

#include "cli/AccessHint.h"
#include "cli/OrderedDecoding.h"
#include "discovery/FindPreparation.h"
#include "discovery/FindRun.h"

#include <cstdio>
#include <memory>

bool PrepareSource(const std::string& source)
{
    const FindPreparation prepared = PrepareFind(source);
    if (prepared == FindPreparation::Ready)
        return true;
    std::fprintf(stderr, "%s\n", FindPreparationMessage(prepared).c_str());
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
