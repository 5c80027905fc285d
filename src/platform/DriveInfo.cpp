#include "platform/DriveInfo.h"

#include "platform/VolumeAccess.h"

#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

bool DriveExists(const std::string& path)
{
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return false;
    return S_ISBLK(info.st_mode) || S_ISREG(info.st_mode);
}

bool DriveAccessDenied(const std::string& path)
{
    return !path.empty() && ShouldAskUdisks(OpenVolumeDirectly(path).Error);
}

std::int64_t DriveTotalSize(const VolumeSource& source)
{
    // A partition is as large as its table says; the table was checked against the source.
    if (source.Bounded())
        return source.Length() > static_cast<std::uint64_t>(INT64_MAX) ? -1 : static_cast<std::int64_t>(source.Length());
    // The held descriptor is what the operation reads; without one, the path still tells the
    // size of a file.
    struct stat info {};
    const bool known = source.Holds() ? ::fstat(source.Descriptor(), &info) == 0
                                      : !source.Path().empty() && ::stat(source.Path().c_str(), &info) == 0;
    if (!known)
        return -1;
    if (S_ISREG(info.st_mode))
        return static_cast<std::int64_t>(info.st_size);
    std::uint64_t bytes = 0;
    if (!S_ISBLK(info.st_mode) || !source.Holds() || ::ioctl(source.Descriptor(), BLKGETSIZE64, &bytes) != 0
        || bytes > INT64_MAX)
        return -1;
    return static_cast<std::int64_t>(bytes);
}
