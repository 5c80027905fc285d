// The file-system names that the detection compares with, whether they come from libblkid or from
// the udev database.
#include "platform/FileSystemName.h"

#include <gtest/gtest.h>

TEST(FileSystemName, NamesTypesAndVersionsAsTheDetectionExpects)
{
    struct Case {
        const char* Type;
        const char* Version;
        const char* Name;
    };
    const Case cases[] = {
        {"vfat", "FAT32", "FAT32"}, {"vfat", "FAT16", "FAT"}, {"vfat", "FAT12", "FAT"}, {"vfat", "", "FAT"},
        {"ntfs", "", "NTFS"},       {"exfat", "1.0", "exFAT"}, {"ext4", "1.0", "ext4"}, {"", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileSystemNameOf(c.Type, c.Version), c.Name) << c.Type << " " << c.Version;
}

TEST(FileSystemName, UdevKnowsOnlyBlockDevices)
{
    // A regular file or a missing path has no udev record; neither may be mistaken for a drive.
    EXPECT_EQ(UdevFileSystemName(""), "");
    EXPECT_EQ(UdevFileSystemName("/proc/self/exe"), "");
    EXPECT_EQ(UdevFileSystemName("/dev/quillory-missing"), "");
}
