#include "cli/CliScan.h"

#include "cli/AccessHint.h"
#include "discovery/FindPreparation.h"
#include "discovery/FindRun.h"

#include <cstdio>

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

void ScanPreparedVolume(TerminalScanHost& host, FoundImages& finds)
{
    finds.Reset();
    InstallStopRequestHandler();
    host.BeginScan();
    RunPreparedFind(host);
    host.EndScan();
}
