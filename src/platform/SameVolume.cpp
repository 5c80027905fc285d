#include "platform/SameVolume.h"

#include "platform/FileDescriptor.h"

#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include <fcntl.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

// A file by the numbers that name it whatever path it is reached by (or none, once deleted).
struct FileIdentity {
    dev_t Device = 0;
    ino_t Inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// What a volume is made of: a block device and, for a loop device, the file behind it; or an
// image file alone.
struct VolumeIdentity {
    std::optional<dev_t> Block;
    std::optional<FileIdentity> File;
};

std::string DeviceNumber(dev_t device)
{
    return std::to_string(major(device)) + ":" + std::to_string(minor(device));
}

std::string FirstLine(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// The device node of a block device number, from its uevent ("DEVNAME=loop3").
std::string DeviceNode(dev_t device)
{
    std::ifstream uevent("/sys/dev/block/" + DeviceNumber(device) + "/uevent");
    for (std::string line; std::getline(uevent, line);)
        if (line.starts_with("DEVNAME="))
            return "/dev/" + line.substr(8);
    return {};
}

// The file behind a loop device. The driver itself knows its device and inode numbers, which
// hold even when the file was deleted or is reached by another path; sysfs names only a path,
// marked " (deleted)" once the file is gone, and serves when the device cannot be opened.
std::optional<FileIdentity> LoopBackingFile(dev_t device)
{
    const std::string base = "/sys/dev/block/" + DeviceNumber(device) + "/loop/backing_file";
    const std::string path = FirstLine(base);
    if (path.empty())
        return std::nullopt;   // not a loop device, or one with nothing behind it
    const std::string node = DeviceNode(device);
    if (!node.empty()) {
        const FileDescriptor loop(::open(node.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
        loop_info64 status {};
        struct stat info {};
        // The node must be the device asked about, not something else of that name.
        if (loop.Valid() && ::fstat(loop.Get(), &info) == 0 && S_ISBLK(info.st_mode) && info.st_rdev == device
            && ::ioctl(loop.Get(), LOOP_GET_STATUS64, &status) == 0)
            return FileIdentity{static_cast<dev_t>(status.lo_device), static_cast<ino_t>(status.lo_inode)};
    }
    // A deleted file's former path may already name another file.
    if (path.ends_with(" (deleted)"))
        return std::nullopt;
    struct stat file {};
    if (::stat(path.c_str(), &file) != 0)
        return std::nullopt;
    return FileIdentity{file.st_dev, file.st_ino};
}

VolumeIdentity BlockIdentity(dev_t device)
{
    return {device, LoopBackingFile(device)};
}

// source as a volume: a block device (with its loop file), or an image file.
std::optional<VolumeIdentity> IdentityOf(const struct stat& info)
{
    if (S_ISBLK(info.st_mode))
        return BlockIdentity(info.st_rdev);
    if (S_ISREG(info.st_mode))
        return VolumeIdentity{std::nullopt, FileIdentity{info.st_dev, info.st_ino}};
    return std::nullopt;
}

bool SameVolume(const VolumeIdentity& a, const VolumeIdentity& b)
{
    return (a.Block && b.Block && *a.Block == *b.Block) || (a.File && b.File && *a.File == *b.File);
}

// mountinfo writes space, tab, newline and backslash in paths as \ooo.
std::string Unescape(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size()) {
            const std::string digits = text.substr(i + 1, 3);
            if (digits.find_first_not_of("01234567") == std::string::npos) {
                out += static_cast<char>(std::stoi(digits, nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// The mount source ("/dev/sdb1", an image path for ntfs-3g) of the file system numbered device.
std::optional<std::string> MountSource(dev_t device)
{
    std::ifstream mounts("/proc/self/mountinfo");
    const std::string number = DeviceNumber(device);
    std::string line;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::vector<std::string> words;
        for (std::string word; fields >> word;)
            words.push_back(word);
        if (words.size() < 3 || words[2] != number)
            continue;
        for (std::size_t i = 6; i + 2 < words.size(); ++i)
            if (words[i] == "-")
                return Unescape(words[i + 2]);
    }
    return std::nullopt;
}

} // namespace

bool FolderIsOnVolume(const std::string& folder, const std::string& source)
{
    struct stat volumeInfo {};
    struct stat place {};
    if (::stat(source.c_str(), &volumeInfo) != 0 || ::stat(folder.c_str(), &place) != 0)
        return false;
    const std::optional<VolumeIdentity> volume = IdentityOf(volumeInfo);
    if (!volume)
        return false;
    // A kernel file system: the folder's device number is its block device.
    if (SameVolume(BlockIdentity(place.st_dev), *volume))
        return true;
    // FUSE file systems (ntfs-3g) have a device number of their own; their mount source names
    // the device or the image file they read.
    const auto mountSource = MountSource(place.st_dev);
    struct stat mounted {};
    if (!mountSource || ::stat(mountSource->c_str(), &mounted) != 0)
        return false;
    const std::optional<VolumeIdentity> underneath = IdentityOf(mounted);
    return underneath && SameVolume(*underneath, *volume);
}
