#include "cli/CliScan.h"

#include "discovery/FindPreparation.h"
#include "discovery/Scans.h"
#include "volume/Unit0.h"

#include "platform/FileDescriptor.h"
#include "settings/LanguageFiles.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>

namespace {

// A device the user may not read classifies as no file system at all; on Linux that is the
// usual first stumble (no root, not in the "disk" group), so say what really stopped us.
bool SourceIsUnreadable(const std::string& source)
{
    const FileDescriptor fd(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    return !fd.Valid() && (errno == EACCES || errno == EPERM);
}

} // namespace

bool PrepareSource(const std::string& source)
{
    const FindPreparation prepared = PrepareFind(source);
    if (prepared == FindPreparation::Ready)
        return true;
    if (prepared == FindPreparation::UnsupportedFileSystem && SourceIsUnreadable(source))
        std::fprintf(stderr, "%s\n", ReadLanguageText("Drive", "Message10", "The drive cannot be read: reading a device needs root or membership of its group (usually disk)!").c_str());
    else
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
