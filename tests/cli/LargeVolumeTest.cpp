// A volume past 2^32 sectors, found and restored by quillory-cli. The volume is an NTFS-shaped
// sparse image of 2.25 TiB built byte by byte: mkntfs and ntfsfallocate take half a minute to
// fill that much space (bench/large_ntfs_bench.sh does it with them). Its cluster bitmap leaves
// free only two groups of clusters, both past sector 2^32, holding a JPEG and a PNG.
#include "support/Commands.h"
#include "support/Files.h"
#include "support/PhotoVolumes.h"
#include "support/Scratch.h"
#include "support/SyntheticNtfs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::uint64_t ClusterBytes = 64 * 1024;               // 128 sectors of 512
constexpr std::uint64_t VolumeBytes = (std::uint64_t{9} << 40) / 4;   // 2.25 TiB
constexpr std::uint64_t Clusters = VolumeBytes / ClusterBytes;
constexpr std::uint64_t BitmapBytes = Clusters / 8;
constexpr std::uint64_t MftCluster = 4;
constexpr std::uint64_t BitmapCluster = 8;
// Past sector 2^32 = cluster 2^25, and near the end (the scan leaves the last 8 bitmap bytes).
constexpr std::uint64_t JpegCluster = (std::uint64_t{1} << 25) + 1024;
constexpr std::uint64_t PngCluster = Clusters - 512;

struct Piece {
    std::uint64_t Offset;
    Bytes Data;
};

// The sparse image, or "" when this file system cannot hold one that large.
std::string MakeLargeNtfs(const Bytes& jpeg, const Bytes& png)
{
    NtfsImagePlan plan;
    plan.SectorsPerCluster = ClusterBytes / 512;
    plan.MftCluster = MftCluster;
    plan.Attributes = {DataAttribute(MakeRun(BitmapBytes / ClusterBytes, 1, BitmapCluster, 1))};

    Bytes boot(512, 0);
    PutText(boot, 3, "NTFS    ");
    PutLE(boot, 11, 512, 2);
    PutLE(boot, 13, plan.SectorsPerCluster, 1);
    PutLE(boot, 0x28, VolumeBytes / 512 - 1, 8);
    PutLE(boot, 0x30, MftCluster, 8);

    // Every cluster in use but the 64 from each picture on.
    Bytes bitmap(BitmapBytes, 0xFF);
    for (const std::uint64_t cluster : {JpegCluster, PngCluster})
        std::fill_n(bitmap.begin() + static_cast<std::ptrdiff_t>(cluster / 8), 8, 0);

    const Piece pieces[] = {
        {0, boot},
        {(MftCluster * plan.SectorsPerCluster + 12) * 512, MakeRecord(plan)},
        {BitmapCluster * ClusterBytes, bitmap},
        {JpegCluster * ClusterBytes, jpeg},
        {PngCluster * ClusterBytes, png},
    };
    const std::string path = ScratchPath("large-ntfs.img");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return "";
    bool made = ::ftruncate(fd, static_cast<off_t>(VolumeBytes)) == 0;
    for (const Piece& piece : pieces)
        made = made && ::pwrite(fd, piece.Data.data(), piece.Data.size(), static_cast<off_t>(piece.Offset))
                == static_cast<ssize_t>(piece.Data.size());
    ::close(fd);
    if (!made)
        std::filesystem::remove(path);
    return made ? path : "";
}

TEST(CliLargeVolume, FindsAndRestoresPicturesPastSector2To32)
{
    const Bytes jpeg = ReadFileBytes(PhotoVolumeFolder() + "/pictures/JFIF1.JPG");
    const Bytes png = ReadFileBytes(PhotoVolumeFolder() + "/pictures/PIC2.PNG");
    ASSERT_FALSE(jpeg.empty());
    ASSERT_FALSE(png.empty());
    const std::string image = MakeLargeNtfs(jpeg, png);
    if (image.empty())
        GTEST_SKIP() << "this file system cannot hold a sparse 2.25 TiB file";

    CliResult result = RunCli({"probe", image});
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_NE(result.Out.find("TotalSectors=" + std::to_string(VolumeBytes / 512) + "\n"), std::string::npos) << result.Out;

    result = RunCli({"find", image});
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(result.Out.rfind("Jpg\tImage 1.jpg\t" + std::to_string(JpegCluster) + "\t", 0), 0u) << result.Out;
    EXPECT_NE(result.Out.find("\nPng\tImage 1.png\t" + std::to_string(PngCluster) + "\t"), std::string::npos) << result.Out;
    EXPECT_EQ(std::count(result.Out.begin(), result.Out.end(), '\n'), 2) << result.Out;

    const std::string folder = FreshFolder("large_restore");
    result = RunCli({"restore", image, "--to", folder});
    std::filesystem::remove(image);
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(result.Out, "2 file(s) restored!\n");
    // The default restore writes the find's whole run: the picture's bytes, then what follows.
    const Bytes restored = ReadFileBytes(folder + "/Image 1.jpg");
    ASSERT_GE(restored.size(), jpeg.size());
    EXPECT_TRUE(std::equal(jpeg.begin(), jpeg.end(), restored.begin()));
    EXPECT_TRUE(std::filesystem::exists(folder + "/Image 1.png"));
}

} // namespace
