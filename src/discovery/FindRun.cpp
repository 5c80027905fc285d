/*
 * Sends a prepared volume to the FAT, exFAT or NTFS scan by its file-system kind; a kind none of
 * the three tests matches scans nothing.
 */
#include "discovery/FindRun.h"

#include "discovery/Scans.h"
#include "volume/Unit0.h"

void RunPreparedFind(const OpenVolume& volume, ScanHost& host, bool readAhead) noexcept
{
    const FileSystemKind kind = volume.Layout().FileSystemKind;
    if (IsFat(kind))
        FATFind(volume, host, readAhead);
    else if (kind == FileSystemKind::Exfat)
        ExFATFind(volume, host, readAhead);
    else if (kind == FileSystemKind::Ntfs)
        NTFSFind(volume, host, readAhead);
}
