/*
 * Checks PrepareFind, which opens a source path and returns a result code, holding an opened
 * volume only when the result is Ready. The source may be missing, a folder, unrecognised data, or
 * a lone FAT, NTFS or exFAT boot sector. Images are built in the scratch folder from synthetic
 * boot sectors, except for real volume images whose measured sizes are checked against their file
 * sizes. Sparse files of 2 TiB and more test sector counts past 32 bits. The message each result
 * code maps to is checked as well.
 */
#include "discovery/FindPreparation.h"

#include "support/Scratch.h"
#include "support/SyntheticNtfs.h"
#include "support/VolumeImages.h"
#include "volume/Unit0.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <random>
#include <unistd.h>

namespace {

// A sparse file of the given size whose first sector is boot; empty when the file system here
// cannot hold it.
std::string SparseVolume(const std::string& name, std::uint64_t bytes, const Bytes& boot)
{
    const std::string path = (ScratchDir() / name).string();
    // O_TRUNC replaces a file left by an earlier case of the same name.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return {};
    // ftruncate extends the file without writing data, so it stays sparse where the file system
    // allows. Only the boot sector is written at offset 0, and both steps must succeed.
    const bool made = ::ftruncate(fd, static_cast<off_t>(bytes)) == 0
        && ::pwrite(fd, boot.data(), boot.size(), 0) == static_cast<ssize_t>(boot.size());
    ::close(fd);
    if (!made) {
        // A file that could not be made to full size is removed, and the empty path tells the
        // caller to skip.
        std::filesystem::remove(path);
        return {};
    }
    return path;
}

// A boot sector that names itself exFAT and holds nothing else: exFAT, not FAT16, and refused.
Bytes ExfatNameOnly()
{
    // A zeroed 64 KiB block whose only content is the name at the start and the signature below.
    Bytes sector(64 * 1024, 0);
    PutText(sector, 0, std::string("\xEB\x76\x90" "EXFAT   ", 11));
    // 0x55 0xAA at offsets 510 and 511 is the standard boot sector signature.
    sector[510] = 0x55;
    sector[511] = 0xAA;
    return sector;
}

} // namespace

TEST(FindPreparation, FailedChecksInOrder)
{
    // A fixed seed makes the noise the same on every run; every byte is a lowercase letter.
    std::mt19937 random(5);
    Bytes noise(128 * 1024);
    for (auto& byte : noise)
        byte = static_cast<std::uint8_t>(random() % 26 + 'a');
    FatBoot fat;
    fat.FatSectors16 = 8;
    const Bytes ntfs = MakeNtfsImage({});
    // An existing folder is no drive, so it is refused as not found, the same as a missing path or
    // an empty one.
    const std::string folder = (ScratchDir() / "a folder").string();
    std::filesystem::create_directories(folder);

    // Each case fails at a different stage: no source at all, then content no file system
    // recognises, then a recognised boot sector whose FAT, NTFS or exFAT layout cannot be read.
    const std::pair<std::string, FindPreparation> cases[] = {
        {"", FindPreparation::DriveNotFound},
        {(ScratchDir() / "missing.img").string(), FindPreparation::DriveNotFound},
        {folder, FindPreparation::DriveNotFound},
        {WriteImage("zero.img", {}), FindPreparation::UnsupportedFileSystem},
        {WriteImage("noise.img", noise), FindPreparation::UnsupportedFileSystem},
        {WriteImage("fat-boot-only.img", MakeFatBoot(fat)), FindPreparation::FatLayoutError},
        {WriteImage("ntfs-boot-only.img", Bytes(ntfs.begin(), ntfs.begin() + 512)), FindPreparation::NtfsLayoutError},
        {WriteImage("exfat-name-only.img", ExfatNameOnly()), FindPreparation::ExfatLayoutError},
    };
    for (const auto& [path, result] : cases) {
        const PreparedFind prepared = PrepareFind(VolumeSource::Open(path));
        EXPECT_EQ(prepared.Result, result) << path;
        // No volume is handed back for any failed preparation.
        EXPECT_FALSE(prepared.Volume.has_value()) << path;
    }
}

TEST(FindPreparation, RealVolumesAreReady)
{
    const auto volumes = RealVolumes();
    for (const char* name : {"fat12_s2", "fat16_s4", "fat32_s8", "ntfs_c4096"}) {
        const std::string path = (volumes / (std::string(name) + ".img")).string();
        const PreparedFind prepared = PrepareFind(VolumeSource::Open(path));
        ASSERT_EQ(prepared.Result, FindPreparation::Ready) << name;
        ASSERT_TRUE(prepared.Volume.has_value()) << name;
        // The drive name is the path as given, not a resolved one.
        EXPECT_EQ(prepared.Volume->DriveName(), path);
        const VolumeLayout& layout = prepared.Volume->Layout();
        const auto bytes = std::filesystem::file_size(path);
        // The sector count is the file size divided by 512; the cluster count divides that by
        // sectors per cluster, dropping any partial cluster.
        EXPECT_EQ(layout.TotalSectors, bytes / 512) << name;
        EXPECT_EQ(layout.TotalClusters, bytes / 512 / static_cast<std::uint32_t>(layout.SectorsPerCluster)) << name;
        // Among these four, only the NTFS volume gets a cluster bitmap.
        EXPECT_EQ(layout.FileSystemKind == FileSystemKind::Ntfs, !layout.ClusterBitmap.empty()) << name;
    }
}

// Sector indices are 32-bit: 2^32 sectors or more cannot be scanned without wrapping. The size
// is divided in floating point and rounded half to even before the test.
TEST(FindPreparation, VolumesOfAnySizeAreMeasured)
{
    FatBoot boot;
    boot.Reserved = 32;
    boot.FatSectors32 = 0;
    boot.SectorsPerCluster = 64;
    boot.TypeText = "FAT32   ";
    const Bytes sector = MakeFatBoot(boot);
    const std::uint64_t limit = std::uint64_t{1} << 32;
    // Pairs of file size in bytes and expected sector count. The first is exactly 2^32 - 1
    // sectors. The last is 1.5 x 2^32 + 1 sectors, past 32 bits.
    const std::pair<std::uint64_t, std::uint64_t> cases[] = {
        {(limit - 1) * 512, 0xFFFFFFFFu},
        {(limit - 1) * 512 - 256, 0xFFFFFFFEu},   // 2^32 - 1.5 goes to the even 2^32 - 2
        {limit * 512 - 256, limit},               // 2^32 - 0.5 goes to the even 2^32
        {limit * 512 * 3 / 2 + 512, limit * 3 / 2 + 1},
    };
    for (const auto& [bytes, sectors] : cases) {
        // Every case reuses one name and removes the file right after preparing, so 2 TiB sparse
        // files do not pile up.
        const std::string path = SparseVolume("huge.img", bytes, sector);
        if (path.empty())
            GTEST_SKIP() << "this file system cannot hold a sparse 2 TiB file";
        const PreparedFind prepared = PrepareFind(VolumeSource::Open(path));
        std::filesystem::remove(path);
        EXPECT_EQ(prepared.Result, FindPreparation::Ready) << bytes;
        ASSERT_TRUE(prepared.Volume.has_value());
        EXPECT_EQ(prepared.Volume->Layout().TotalSectors, sectors);
        // With 64 sectors per cluster, 2^32 - 1 sectors give 67108863 clusters: the quotient
        // 67108863.98 is truncated.
        EXPECT_EQ(prepared.Volume->Layout().TotalClusters, sectors / 64);
    }
}

// An NTFS that says it is larger than 2^32 sectors is scanned like any other.
TEST(FindPreparation, NtfsClaimingMoreThan32BitSectorsIsScanned)
{
    NtfsImagePlan plan;
    // A minimal NTFS image with one data attribute; it must be Ready before its size field is
    // changed.
    plan.Attributes = {DataAttribute(MakeRun(1, 1, 100, 1))};
    Bytes image = MakeNtfsImage(plan);
    const auto prepare = [](const std::string& path) { return PrepareFind(VolumeSource::Open(path)).Result; };
    ASSERT_EQ(prepare(WriteImage("ntfs.img", image)), FindPreparation::Ready);
    // Offset 0x28 of the NTFS boot sector holds the 8-byte total sector count. It is set first to
    // the largest 32-bit value, then to one past it.
    PutLE(image, 0x28, 0xFFFFFFFFu, 8);
    EXPECT_EQ(prepare(WriteImage("ntfs.img", image)), FindPreparation::Ready);
    PutLE(image, 0x28, std::uint64_t{1} << 32, 8);
    EXPECT_EQ(prepare(WriteImage("ntfs.img", image)), FindPreparation::Ready);
}

TEST(FindPreparation, Messages)
{
    // Ready has no message; each failure code has its own, and the CLI prints them, as CliTest
    // expects for the first two failures.
    EXPECT_EQ(FindPreparationMessage(FindPreparation::Ready), "");
    EXPECT_EQ(FindPreparationMessage(FindPreparation::DriveNotFound), "Drive not found!");
    EXPECT_EQ(FindPreparationMessage(FindPreparation::UnsupportedFileSystem), "The software supports only FAT and NTFS file systems!");
    EXPECT_EQ(FindPreparationMessage(FindPreparation::FatLayoutError), "Error reading boot sector (FAT)!");
    EXPECT_EQ(FindPreparationMessage(FindPreparation::NtfsLayoutError), "Error reading boot sector (NTFS)!");
    EXPECT_EQ(FindPreparationMessage(FindPreparation::ExfatLayoutError), "Error reading boot sector (exFAT)!");
}
