/*
 * Builds the tree under a scratch root, removing any earlier tree first. Disk and Partition make
 * device folders and their class/block links; Node and NodeOf fill dev/. Partition takes the
 * folder that Disk returned.
 */
#include "support/FakeSysfs.h"

#include "support/Scratch.h"

#include <fstream>

namespace fs = std::filesystem;

FakeSysfs::FakeSysfs()
    : root_(ScratchDir() / "fake-system")
{
    // Cleared first, so devices left by an earlier test cannot show up.
    fs::remove_all(root_);
    fs::create_directories(root_ / "sys" / "class" / "block");
    fs::create_directories(root_ / "dev");
}

fs::path FakeSysfs::Disk(const std::string& place, const std::string& name, bool removableFlag)
{
    const fs::path folder = root_ / "sys" / "devices" / place / name;
    fs::create_directories(folder);
    std::ofstream(folder / "removable") << (removableFlag ? "1\n" : "0\n");
    Link(name, folder);
    return folder;
}

void FakeSysfs::Partition(const fs::path& disk, const std::string& name)
{
    fs::create_directories(disk / name);
    std::ofstream(disk / name / "partition") << "1\n";
    Link(name, disk / name);
}

void FakeSysfs::Node(const std::string& name, const Bytes& bytes)
{
    WriteFileBytes(Dev() / name, bytes);
}

void FakeSysfs::NodeOf(const std::string& name, const fs::path& image)
{
    // Made absolute, so the link resolves whatever the current folder is.
    fs::create_symlink(fs::absolute(image), Dev() / name);
}

void FakeSysfs::Link(const std::string& name, const fs::path& target)
{
    // The link is relative to class/block, for example ../../devices/<place>/<name>, so it
    // resolves wherever the root lies.
    fs::create_directory_symlink(fs::relative(target, root_ / "sys" / "class" / "block"), root_ / "sys" / "class" / "block" / name);
}
