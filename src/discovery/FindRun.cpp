#include "discovery/FindRun.h"

#include "discovery/Scans.h"
#include "volume/Unit0.h"

void RunPreparedFind(ScanHost& host) noexcept
{
    switch (Geometry.FileSystemKind) {
    case 16:
    case 32:
        FATFind(host);
        break;
    case 64:
        NTFSFind(host);
        break;
    default:
        break;
    }
}
