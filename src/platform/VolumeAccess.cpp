/*
 * Opens a volume read-only and tells which failures of that open come from missing permission.
 */
#include "platform/VolumeAccess.h"

#include <cerrno>

#include <fcntl.h>

DirectOpen OpenVolumeDirectly(const std::string& path)
{
    DirectOpen result;
    result.Descriptor = FileDescriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    result.Error = result.Descriptor.Valid() ? 0 : errno;
    return result;
}

bool ShouldAskUdisks(int openError)
{
    return openError == EACCES || openError == EPERM;
}
