// A sysfs tree as the kernel lays it out, in a scratch folder: devices under devices/, links in
// class/block, and a partition inside its disk's folder. Device nodes are files in dev/: bytes
// written there, or links to volume images.
#pragma once

#include "support/Files.h"

#include <filesystem>
#include <string>

class FakeSysfs {
public:
    // An empty tree at ScratchDir() / "fake-system".
    FakeSysfs();

    std::filesystem::path Sys() const { return root_ / "sys"; }
    std::filesystem::path Dev() const { return root_ / "dev"; }

    // Adds a disk at devices/<place>/<name>; returns its folder.
    std::filesystem::path Disk(const std::string& place, const std::string& name, bool removableFlag = false);
    void Partition(const std::filesystem::path& disk, const std::string& name);

    // The device node dev/<name>: a file holding bytes, or a link to an existing image.
    void Node(const std::string& name, const Bytes& bytes);
    void NodeOf(const std::string& name, const std::filesystem::path& image);

private:
    void Link(const std::string& name, const std::filesystem::path& target);

    std::filesystem::path root_;
};
