/*
 * Names the file system on a block device from the ID_FS_TYPE and ID_FS_VERSION properties that
 * udev records, passing both to FileSystemNameOf. Any failed step gives "".
 */
#include "platform/FileSystemName.h"

#include <libudev.h>

#include <memory>

#include <sys/stat.h>

namespace {

// One deleter serves both handle types, so each unique_ptr drops its udev reference on every
// return.
struct UdevDeleter {
    void operator()(udev* context) const { udev_unref(context); }
    void operator()(udev_device* device) const { udev_device_unref(device); }
};
using Udev = std::unique_ptr<udev, UdevDeleter>;
using UdevDevice = std::unique_ptr<udev_device, UdevDeleter>;

std::string_view Property(udev_device* device, const char* name)
{
    const char* value = udev_device_get_property_value(device, name);
    return value ? std::string_view(value) : std::string_view();
}

} // namespace

std::string UdevFileSystemName(const std::string& devicePath)
{
    // stat needs no right on the device itself, only on /dev.
    struct stat info {};
    if (devicePath.empty() || ::stat(devicePath.c_str(), &info) != 0 || !S_ISBLK(info.st_mode))
        return {};
    const Udev context(udev_new());
    if (!context)
        return {};
    // The lookup is by device number, so any node path for the same device finds the same record.
    const UdevDevice device(udev_device_new_from_devnum(context.get(), 'b', info.st_rdev));
    if (!device)
        return {};
    const std::string_view type = Property(device.get(), "ID_FS_TYPE");
    if (type.empty())
        return {};
    return FileSystemNameOf(type, Property(device.get(), "ID_FS_VERSION"));
}
