#include "cli/CliScan.h"

#include "discovery/FindPreparation.h"
#include "discovery/Scans.h"
#include "volume/Unit0.h"

#include <cstdio>

bool PrepareSource(const std::string& source)
{
    const FindPreparation prepared = PrepareFind(source);
    if (prepared == FindPreparation::Ready)
        return true;
    std::fprintf(stderr, "%s\n", FindPreparationMessage(prepared).c_str());
    return false;
}

void ScanPreparedVolume(TerminalScanHost& host, FoundImages& finds)
{
    finds.Reset();
    InstallStopRequestHandler();
    host.BeginScan();
    if (Geometry.FileSystemKind == 64)
        NTFSFind(host);
    else
        FATFind(host);
    host.EndScan();
}
