#include "discovery/FindRun.h"

#include "discovery/Scans.h"
#include "volume/Unit0.h"

void RunPreparedFind(ScanHost& host) noexcept
{
    if (IsFat(Geometry.FileSystemKind))
        FATFind(host);
    else if (Geometry.FileSystemKind == FileSystemKind::Ntfs)
        NTFSFind(host);
}
