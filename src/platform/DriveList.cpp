/*
 * Lists the entries of sysfs's class/block folder in sorted name order and drops skipped kinds,
 * whole disks that have partitions, and loop devices without a backing file. Each kept entry gets
 * a device node under deviceRoot and a removable flag read from its whole disk. Filesystem calls
 * use error_code overloads, so an unreadable entry just looks absent.
 */
#include "platform/DriveList.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::string FirstLine(const fs::path& file)
{
    std::ifstream in(file);
    std::string line;
    // A missing or unreadable file leaves line empty, which the checks below read as not set.
    std::getline(in, line);
    return line;
}

bool IsPartition(const fs::path& entry)
{
    std::error_code error;
    // A partition's sysfs folder holds a file named partition; a whole disk's does not.
    return fs::exists(entry / "partition", error);
}

bool HasPartitions(const fs::path& disk)
{
    std::error_code error;
    for (fs::directory_iterator it(disk, error), end; !error && it != end; it.increment(error)) {
        if (it->is_directory(error) && IsPartition(it->path()))
            return true;
    }
    return false;
}

// The whole disk an entry belongs to: a partition sits inside its disk's folder.
fs::path DiskOf(const fs::path& entry)
{
    std::error_code error;
    // The class/block entries are links; canonical resolves one to the device's real folder, whose
    // parent is the disk when the entry is a partition.
    const fs::path real = fs::canonical(entry, error);
    // Unresolved, the entry itself is used, so the disk-level reads look there.
    if (error)
        return entry;
    return IsPartition(entry) ? real.parent_path() : real;
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

bool IsSkippedKind(std::string_view name)
{
    // A prefix match: sr0, ram1, zram0 and nbd3 are all skipped, as is any other name beginning
    // with these letters.
    constexpr std::array<std::string_view, 4> skipped = {"sr", "ram", "zram", "nbd"};
    return std::any_of(skipped.begin(), skipped.end(), [&](std::string_view prefix) { return StartsWith(name, prefix); });
}

bool IsRemovable(const fs::path& disk)
{
    if (FirstLine(disk / "removable") == "1")
        return true;
    // Card readers and USB sticks do not always set the flag; their place in the tree tells.
    for (const fs::path& component : disk) {
        const std::string part = component.string();
        if (StartsWith(part, "usb") || StartsWith(part, "mmc"))
            return true;
    }
    return false;
}

} // namespace

std::vector<BlockDevice> ListBlockDevices(const fs::path& sysfsRoot, const fs::path& deviceRoot)
{
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(sysfsRoot / "class" / "block", error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().string());
    // Sorted so the result is in name order whatever order the directory yields.
    std::sort(names.begin(), names.end());

    std::vector<BlockDevice> devices;
    for (const std::string& name : names) {
        if (IsSkippedKind(name))
            continue;
        const fs::path entry = sysfsRoot / "class" / "block" / name;
        const bool partition = IsPartition(entry);
        // A disk with partitions is offered through its partitions instead.
        if (!partition && HasPartitions(entry))
            continue;
        const fs::path disk = DiskOf(entry);
        if (StartsWith(name, "loop") && FirstLine(disk / "loop" / "backing_file").empty())
            continue;
        // Names with "!" stand for a subfolder of /dev (cciss!c0d0 is /dev/cciss/c0d0).
        std::string node = name;
        std::replace(node.begin(), node.end(), '!', '/');
        devices.push_back({name, (deviceRoot / node).string(), IsRemovable(disk)});
    }
    return devices;
}
