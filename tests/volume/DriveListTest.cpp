/*
 * Builds a throwaway sysfs-like tree under a scratch folder and checks ListBlockDevices,
 * ListDriveEntries and DriveNameOfEntry against it. FakeSystem keeps the tree root. Disk must come
 * before Partition, because a partition folder is made inside the folder Disk returns, and every
 * disk or partition gets a relative link in class/block. Device nodes are plain files written by
 * Node. The main test writes them only after checking the device list, so that first check runs
 * with no node in dev at all.
 */
#include "platform/DriveList.h"
#include "volume/DriveEntries.h"

#include "VolumeTestSupport.h"

using namespace volumetest;
namespace fs = std::filesystem;

namespace {

// A sysfs tree as the kernel lays it out: devices under devices/, links in class/block, and a
// partition inside its disk's folder. Device nodes are image files in dev/.
class FakeSystem {
public:
    FakeSystem()
        : root_(ScratchDir() / "fake-system")
    {
        // Clears whatever an earlier run left, so only the devices a test adds appear in the
        // listing.
        fs::remove_all(root_);
        fs::create_directories(root_ / "sys" / "class" / "block");
        fs::create_directories(root_ / "dev");
    }

    fs::path Sys() const { return root_ / "sys"; }
    fs::path Dev() const { return root_ / "dev"; }

    // Adds a disk at devices/<place>/<name>; returns its folder.
    fs::path Disk(const std::string& place, const std::string& name, bool removableFlag = false)
    {
        const fs::path folder = root_ / "sys" / "devices" / place / name;
        fs::create_directories(folder);
        // Only sdc gets the flag, yet the expected list also marks sdb (under a usb1 path) and
        // mmcblk0p1 (under mmc_host) as removable, so this file is not the only source of that
        // answer.
        std::ofstream(folder / "removable") << (removableFlag ? "1\n" : "0\n");
        Link(name, folder);
        return folder;
    }

    void Partition(const fs::path& disk, const std::string& name)
    {
        fs::create_directories(disk / name);
        // A disk holding partitions is expected to drop out of the listing in favour of them: sda
        // and mmcblk0 are absent, while sda1, sda2 and mmcblk0p1 are present.
        std::ofstream(disk / name / "partition") << "1\n";
        Link(name, disk / name);
    }

    void Node(const std::string& name, const Bytes& bytes)
    {
        std::ofstream out(Dev() / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

private:
    void Link(const std::string& name, const fs::path& target)
    {
        // For loop0 the link class/block/loop0 points at ../../devices/virtual/block/loop0,
        // relative to class/block as the kernel writes it.
        fs::create_directory_symlink(fs::relative(target, root_ / "sys" / "class" / "block"), root_ / "sys" / "class" / "block" / name);
    }

    fs::path root_;
};

// Fills in only 512 bytes per sector at offset 11, 4 sectors per cluster at offset 13, and the
// type text; the rest of the 4096 bytes stays zero.
Bytes Boot(const std::string& typeText)
{
    Bytes sector(4096, 0);
    PutLE(sector, 11, 512, 2);
    PutLE(sector, 13, 4, 1);
    // NTFS keeps its name at offset 3; the FAT texts go to offset 82, where a FAT32 boot sector
    // keeps its type text.
    PutText(sector, typeText == "NTFS    " ? 3 : 82, typeText);
    return sector;
}

} // namespace

TEST(DriveList, ListsPartitionsAndUnpartitionedDisksInNameOrder)
{
    FakeSystem system;
    const fs::path sda = system.Disk("pci0000:00/ata1/host0/block", "sda");
    system.Partition(sda, "sda1");
    system.Partition(sda, "sda2");
    system.Disk("pci0000:00/usb1/1-1/host6/block", "sdb");
    system.Disk("pci0000:00/ata2/host1/block", "sdc", true);
    const fs::path mmc = system.Disk("platform/mmc_host/mmc0/mmc0:0001/block", "mmcblk0");
    system.Partition(mmc, "mmcblk0p1");
    system.Disk("pci0000:00/nvme/nvme0/block", "nvme0n1");
    const fs::path loop0 = system.Disk("virtual/block", "loop0");
    fs::create_directories(loop0 / "loop");
    std::ofstream(loop0 / "loop" / "backing_file") << "/srv/card.img\n";
    system.Disk("virtual/block", "loop1");
    // These four are expected to be left out, like loop1, which has no loop/backing_file, while
    // loop0 with a backing file is listed.
    for (const char* skipped : {"sr0", "ram0", "zram0", "nbd0"})
        system.Disk("virtual/block", skipped);

    const auto devices = ListBlockDevices(system.Sys(), system.Dev());
    const std::vector<std::pair<std::string, bool>> expected = {
        {"loop0", false}, {"mmcblk0p1", true}, {"nvme0n1", false}, {"sda1", false},
        {"sda2", false},  {"sdb", true},       {"sdc", true}};
    // The expected order is plain name order, not the order the disks were added in.
    ASSERT_EQ(devices.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(devices[i].Name, expected[i].first);
        EXPECT_EQ(devices[i].Path, (system.Dev() / expected[i].first).string());
        EXPECT_EQ(devices[i].Removable, expected[i].second) << expected[i].first;
    }

    // Only what DetectFileSystem classifies is an entry; sdc has no node, nvme0n1 is blank.
    system.Node("loop0", Boot("FAT32   "));
    system.Node("mmcblk0p1", Boot("FAT16   "));
    system.Node("nvme0n1", Bytes(4096, 0));
    system.Node("sda1", Boot("FAT12   "));
    // A sector full of 0xEE is not classified either, so sda2 yields no entry.
    system.Node("sda2", Bytes(4096, 0xEE));
    system.Node("sdb", Boot("NTFS    "));
    const std::string dev = system.Dev().string();
    // Each entry is the node path followed by the file-system name in parentheses.
    const std::vector<std::string> entries = {dev + "/loop0 (FAT32)", dev + "/mmcblk0p1 (FAT16)", dev + "/sda1 (FAT16)",
                                              dev + "/sdb (NTFS)"};
    EXPECT_EQ(ListDriveEntries(system.Sys(), system.Dev()), entries);
}

TEST(DriveList, MissingTreeGivesNoDrives)
{
    // Neither folder exists, and both listings must come back empty rather than fail.
    EXPECT_TRUE(ListBlockDevices(ScratchDir() / "no-sys", ScratchDir() / "no-dev").empty());
    EXPECT_TRUE(ListDriveEntries(ScratchDir() / "no-sys", ScratchDir() / "no-dev").empty());
}

TEST(DriveList, DriveNameOfEntry)
{
    EXPECT_EQ(DriveNameOfEntry("/dev/sdb1 (FAT32)"), "/dev/sdb1");
    // Only the last parenthesised suffix is cut, so parentheses inside the path survive; an input
    // with no suffix, or an empty one, comes back unchanged.
    EXPECT_EQ(DriveNameOfEntry("/srv/a (copy)/card.img (NTFS)"), "/srv/a (copy)/card.img");
    EXPECT_EQ(DriveNameOfEntry("/dev/sdb1"), "/dev/sdb1");
    EXPECT_EQ(DriveNameOfEntry(""), "");
}
