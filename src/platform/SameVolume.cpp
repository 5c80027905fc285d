#include "platform/SameVolume.h"

#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

std::string DeviceNumber(dev_t device)
{
    return std::to_string(major(device)) + ":" + std::to_string(minor(device));
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The block device is source itself, or a loop device whose backing file is source.
bool DeviceHolds(dev_t device, const struct stat& source)
{
    if (S_ISBLK(source.st_mode))
        return device == source.st_rdev;
    if (!S_ISREG(source.st_mode))
        return false;
    std::ifstream backing("/sys/dev/block/" + DeviceNumber(device) + "/loop/backing_file");
    std::string path;
    if (!std::getline(backing, path) || path.empty())
        return false;
    struct stat file {};
    return stat(path.c_str(), &file) == 0 && SameFile(file, source);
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
    struct stat volume {};
    struct stat place {};
    if (stat(source.c_str(), &volume) != 0 || stat(folder.c_str(), &place) != 0)
        return false;
    if (DeviceHolds(place.st_dev, volume))
        return true;
    // FUSE file systems (ntfs-3g) have a device number of their own; their mount source names
    // the device or the image file they read.
    const auto mountSource = MountSource(place.st_dev);
    struct stat mounted {};
    if (!mountSource || stat(mountSource->c_str(), &mounted) != 0)
        return false;
    if (S_ISBLK(mounted.st_mode))
        return DeviceHolds(mounted.st_rdev, volume);
    return S_ISREG(mounted.st_mode) && SameFile(mounted, volume);
}
