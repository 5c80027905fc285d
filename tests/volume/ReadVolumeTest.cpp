#include "VolumeTestSupport.h"

#include "platform/FileSystemName.h"

#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Bytes whose value says where they lie, so a read at the wrong offset shows.
Bytes Numbered(std::size_t count)
{
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>(i / 512 * 31 + i);
    return bytes;
}

// The volume at path, opened, with sectors of bytesPerSector.
TestVolume UseDrive(const std::string& path, std::int32_t bytesPerSector = 512)
{
    TestVolume volume{VolumeSource::Open(path), {}};
    volume.Layout.BytesPerSector = bytesPerSector;
    return volume;
}

bool ReadSectors(const TestVolume& volume, std::uint64_t sector, Bytes& buffer, std::int32_t count)
{
    return ReadVolumeSectors(volume.Source, volume.Layout, sector, buffer.data(), count);
}

FileSystemKind Detect(const std::string& path)
{
    VolumeLayout layout;
    return DetectFileSystem(VolumeSource::Open(path), layout);
}

bool AllZero(const Bytes& bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

} // namespace

TEST(ReadVolumeSectors, ReadsAtSectorTimesSectorSize)
{
    const Bytes volume = Numbered(64 * 1024);
    const std::string path = WriteImage("numbered.img", volume);
    for (const std::int32_t sectorSize : {512, 4096}) {
        const TestVolume drive = UseDrive(path, sectorSize);
        Bytes buffer(2 * sectorSize, 0xAA);
        ASSERT_TRUE(ReadSectors(drive, 3, buffer, 2 * sectorSize));
        EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), volume.begin() + 3 * sectorSize)) << sectorSize;
    }
}

TEST(ReadVolumeSectors, ShortReadsSucceedAndFailedReadsLeaveZeros)
{
    const Bytes volume = Numbered(10 * 512);
    const TestVolume drive = UseDrive(WriteImage("ten.img", volume));

    // Runs past the end: what was there, the rest zero.
    Bytes buffer(4 * 512, 0xAA);
    ASSERT_TRUE(ReadSectors(drive, 8, buffer, 4 * 512));
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 1024, volume.begin() + 8 * 512));
    EXPECT_TRUE(std::all_of(buffer.begin() + 1024, buffer.end(), [](std::uint8_t b) { return b == 0; }));

    // Starts at or past the end: nothing delivered is a failed read.
    for (const std::uint32_t sector : {10u, 11u, 0xFFFFFFFFu}) {
        std::fill(buffer.begin(), buffer.end(), 0xAA);
        EXPECT_FALSE(ReadSectors(drive, sector, buffer, 4 * 512)) << sector;
        EXPECT_TRUE(AllZero(buffer));
    }

    // Zero bytes: success whenever the volume opens, even past its end.
    EXPECT_TRUE(ReadSectors(drive, 1000, buffer, 0));
    EXPECT_FALSE(ReadSectors(drive, 0, buffer, -512));
}

TEST(ReadVolumeSectors, VolumesThatCannotBeReadFail)
{
    const std::string directory = (ScratchDir() / "a folder").string();
    std::filesystem::create_directories(directory);
    for (const std::string& path : {std::string(), (ScratchDir() / "missing.img").string(), directory}) {
        const TestVolume drive = UseDrive(path);
        Bytes buffer(512, 0xAA);
        EXPECT_FALSE(ReadSectors(drive, 0, buffer, 512)) << path;
        EXPECT_TRUE(AllZero(buffer)) << path;
        EXPECT_EQ(ReadSectors(drive, 0, buffer, 0), path == directory) << path;
        EXPECT_EQ(KindNumber(Detect(path)), 0) << path;
    }
}

// As root every file is readable, so a child process drops to nobody first.
TEST(ReadVolumeSectors, VolumeTheUserMayNotReadFails)
{
    const std::string path = WriteImage("private.img", MakeFatBoot({}));
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        const TestVolume drive = UseDrive(path);
        Bytes buffer(512, 0xAA);
        const bool refused = !drive.Source.Holds() && !ReadSectors(drive, 0, buffer, 512) && buffer[0] == 0;
        ::_exit(refused && KindNumber(Detect(path)) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Sector indices are 64-bit: sector 2^32 - 1 and the sectors past it are read where they lie, on a
// sparse file of 3 TiB; a sector whose byte offset does not fit a file offset is a failed read.
TEST(ReadVolumeSectors, ReachesSectorsPast32Bits)
{
    const std::string path = (ScratchDir() / "three-tib.img").string();
    const std::uint64_t sectors[] = {0xFFFFFFFFull, 0x100000000ull, 0x17FFFFFFFull};
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        bool made = ::ftruncate(fd, static_cast<off_t>((sectors[2] + 1) * 512)) == 0;
        for (const std::uint64_t sector : sectors) {
            const std::string marker = "sector " + std::to_string(sector);
            made = made && ::pwrite(fd, marker.c_str(), marker.size() + 1, static_cast<off_t>(sector * 512))
                    == static_cast<ssize_t>(marker.size() + 1);
        }
        ::close(fd);
        if (!made) {
            std::filesystem::remove(path);
            GTEST_SKIP() << "this file system cannot hold a sparse 3 TiB file";
        }
    }
    const TestVolume drive = UseDrive(path);
    for (const std::uint64_t sector : sectors) {
        Bytes buffer(512, 0xAA);
        ASSERT_TRUE(ReadSectors(drive, sector, buffer, 512)) << sector;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.data())), "sector " + std::to_string(sector));
    }
    for (const std::uint64_t past : {sectors[2] + 1, std::uint64_t{1} << 54, ~std::uint64_t{0}}) {
        Bytes buffer(512, 0xAA);
        EXPECT_FALSE(ReadSectors(drive, past, buffer, 512)) << past;
        EXPECT_TRUE(AllZero(buffer)) << past;
    }
    std::filesystem::remove(path);
}

TEST(DetectFileSystem, ClassifiesByBootSectorText)
{
    struct Case {
        const char* What;
        std::vector<std::pair<std::size_t, std::string>> Texts;
        std::uint8_t Kind;
    };
    const Case cases[] = {
        {"nothing", {}, 0},
        {"FAT alone", {{54, "FAT12   "}}, 16},
        {"FAT32", {{82, "FAT32   "}}, 32},
        {"FAT32 and NTFS", {{3, "NTFS    "}, {82, "FAT32   "}}, 64},
        // exFAT names itself at offset 3, where the text rule would read FAT16.
        {"exFAT", {{3, "EXFAT   "}}, 128},
        {"EXFAT elsewhere", {{100, "EXFAT   "}}, 16},
        {"lower case", {{3, "ntfs fat32"}}, 0},
        // Bytes of 30 or less drop out of the text, so F<1>A<0>T still reads FAT.
        {"split by control bytes", {{100, std::string("F\x01" "A\0T", 5)}}, 16},
        {"split by a space", {{100, "FA T"}}, 0},
    };
    for (const Case& c : cases) {
        Bytes sector(512, 0);
        for (const auto& [offset, text] : c.Texts)
            PutText(sector, offset, text);
        EXPECT_EQ(KindNumber(Detect(WriteImage("text.img", sector))), c.Kind) << c.What;
    }
}

TEST(DetectFileSystem, SectorAndClusterSizeDefaults)
{
    FatBoot boot;
    boot.BytesPerSector = 0;
    boot.SectorsPerCluster = 0;
    VolumeLayout layout;
    ASSERT_EQ(KindNumber(DetectFileSystem(VolumeSource::Open(WriteImage("defaults.img", MakeFatBoot(boot))), layout)), 16);
    EXPECT_EQ(layout.BytesPerSector, 512);
    EXPECT_EQ(layout.SectorsPerCluster, 8);

    boot.BytesPerSector = 2048;
    boot.SectorsPerCluster = 16;
    ASSERT_EQ(KindNumber(DetectFileSystem(VolumeSource::Open(WriteImage("sizes.img", MakeFatBoot(boot))), layout)), 16);
    EXPECT_EQ(layout.BytesPerSector, 2048);
    EXPECT_EQ(layout.SectorsPerCluster, 16);

    // An unreadable boot sector: 0, and 512 bytes per sector whatever was set before; the
    // cluster size stays.
    EXPECT_EQ(KindNumber(DetectFileSystem(VolumeSource::Open(WriteImage("nothing.img", {})), layout)), 0);
    EXPECT_EQ(layout.BytesPerSector, 512);
    EXPECT_EQ(layout.SectorsPerCluster, 16);
    EXPECT_EQ(KindNumber(Detect("")), 0);
}

TEST(DetectFileSystem, BadInputNeverCrashes)
{
    std::mt19937 random(11);
    Bytes noise(64 * 1024);
    for (auto& byte : noise)
        byte = static_cast<std::uint8_t>(random());
    const std::string paths[] = {WriteImage("zero.img", {}), WriteImage("one-sector.img", Bytes(512, 0xFF)),
                                 WriteImage("noise.img", noise), WriteImage("short.img", Bytes(100, 'F'))};
    for (const std::string& path : paths) {
        TestVolume volume = UseVolume(path);
        // None of them is a file system; a FAT read from them never holds more than the image,
        // and no MFT record is found in them.
        EXPECT_EQ(volume.Kind(), 0) << path;
        volume.LoadFat();
        EXPECT_LE(volume.Layout.FatImage.size(), std::filesystem::file_size(path)) << path;
        EXPECT_FALSE(volume.LoadBitmap()) << path;
        EXPECT_TRUE(volume.Layout.ClusterBitmap.empty()) << path;
    }
}

// A real volume is classified by the name libblkid gives it.
TEST(DetectFileSystem, RealVolumes)
{
    const auto volumes = RealVolumes();
    const std::pair<const char*, std::pair<const char*, std::uint8_t>> expected[] = {
        {"fat12_s2", {"FAT", 16}}, {"fat16_s4", {"FAT", 16}}, {"fat32_s1", {"FAT32", 32}}, {"ntfs_c4096", {"NTFS", 64}}};
    for (const auto& [name, result] : expected) {
        const std::string path = (volumes / (std::string(name) + ".img")).string();
        EXPECT_EQ(ProbeFileSystemName(VolumeSource::Open(path)), result.first) << name;
        EXPECT_EQ(KindNumber(Detect(path)), result.second) << name;
    }
    EXPECT_EQ(ProbeFileSystemName(VolumeSource::Open((volumes / "missing.img").string())), "");
}
