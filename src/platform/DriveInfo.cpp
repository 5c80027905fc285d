#include "platform/DriveInfo.h"

#include "platform/FileDescriptor.h"
#include "platform/VolumeAccess.h"
#include "platform/VolumeSession.h"

#include <fcntl.h>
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

std::int64_t DriveTotalSize(const std::string& path)
{
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return -1;
    if (S_ISREG(info.st_mode))
        return static_cast<std::int64_t>(info.st_size);
    if (!S_ISBLK(info.st_mode))
        return -1;
    const int shared = SessionDescriptorFor(path);
    const FileDescriptor own(shared < 0 ? ::open(path.c_str(), O_RDONLY | O_CLOEXEC) : -1);
    const int fd = shared >= 0 ? shared : own.Get();
    std::uint64_t bytes = 0;
    if (fd < 0 || ::ioctl(fd, BLKGETSIZE64, &bytes) != 0 || bytes > INT64_MAX)
        return -1;
    return static_cast<std::int64_t>(bytes);
}
