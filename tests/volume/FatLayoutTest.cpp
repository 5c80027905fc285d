#include "VolumeTestSupport.h"

#include <algorithm>
#include <filesystem>
#include <regex>

namespace {

// A volume of sectors sectors: the given boot sector, then bytes that say their own offset.
std::string MakeFatVolume(const std::string& name, const FatBoot& boot, std::size_t sectors)
{
    Bytes image(sectors * boot.BytesPerSector);
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>(i * 7 + i / 4096);
    const Bytes sector = MakeFatBoot(boot);
    std::copy(sector.begin(), sector.end(), image.begin());
    return WriteImage(name, image);
}

// The bytes of the first FAT held in memory: those with an entry of a cluster of the volume,
// whole sectors, at most the FAT's own size.
std::size_t HeldFatBytes(const std::string& path, const VolumeLayout& layout)
{
    const std::uint64_t clusters = std::filesystem::file_size(path) / (layout.BytesPerSector * layout.SectorsPerCluster);
    const std::uint64_t entryBytes = layout.FileSystemKind == FileSystemKind::Fat32 ? 4 : 2;
    const std::uint64_t sector = static_cast<std::uint64_t>(layout.BytesPerSector);
    const std::uint64_t needed = ((clusters + 2) * entryBytes + sector - 1) / sector * sector;
    return static_cast<std::size_t>(std::min<std::uint64_t>(needed, static_cast<std::uint64_t>(layout.FatBytes)));
}

std::int64_t Match(const std::string& text, const std::string& pattern)
{
    std::smatch found;
    if (!std::regex_search(text, found, std::regex(pattern)))
        ADD_FAILURE() << "no " << pattern << " in\n" << text;
    return found.empty() ? -1 : std::stoll(found[1]);
}

} // namespace

TEST(FatLayout, GeometryFromTheBootSector)
{
    struct Case {
        const char* What;
        FatBoot Boot;
        std::uint8_t Kind;
        std::int32_t FatRegionEnd, RootDirSectors, Cluster2, Cluster3;
    };
    const Case cases[] = {
        {"FAT16, 512 root entries", {512, 4, 1, 2, 512, 250, 0, "FAT16   "}, 16, 501, 32, 533, 537},
        {"FAT32, no root entries", {512, 8, 32, 2, 0, 0, 1000, "FAT32   "}, 32, 2032, 8, 2032, 2040},
        {"root entries under one sector", {512, 4, 1, 2, 15, 250, 0, "FAT16   "}, 16, 501, 4, 505, 509},
        {"root entries not a whole sector", {512, 2, 1, 2, 100, 250, 0, "FAT16   "}, 16, 501, 6, 507, 509},
        {"FAT12 fields at the FAT16 offsets", {512, 1, 1, 2, 224, 9, 0, "FAT12   "}, 16, 19, 14, 33, 34},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string path = MakeFatVolume("fat.img", c.Boot, 2200);
        TestVolume volume = UseVolume(path);
        ASSERT_EQ(volume.Kind(), c.Kind);
        ASSERT_TRUE(volume.LoadFat());
        const VolumeLayout& layout = volume.Layout;
        EXPECT_EQ(layout.FatRegionEnd, c.FatRegionEnd);
        EXPECT_EQ(layout.RootDirSectors, c.RootDirSectors);
        EXPECT_EQ(layout.FatClusterToSector(2), static_cast<std::uint32_t>(c.Cluster2));
        EXPECT_EQ(layout.FatClusterToSector(3), static_cast<std::uint32_t>(c.Cluster3));
        EXPECT_EQ(layout.ClusterSector(3), static_cast<std::uint32_t>(c.Cluster3));
        const std::uint32_t fatSectors = c.Kind == 16 ? c.Boot.FatSectors16 : c.Boot.FatSectors32;
        EXPECT_EQ(layout.FatBytes, static_cast<std::int32_t>(fatSectors * 512));
        EXPECT_EQ(layout.FatImage.size(), HeldFatBytes(path, layout));
        EXPECT_TRUE(layout.FatImage == ReadFileRange(path, c.Boot.Reserved * 512u, HeldFatBytes(path, layout)));
    }
}

TEST(FatLayout, ClusterToSectorHas64Bits)
{
    VolumeLayout layout;
    layout.SectorsPerCluster = 64;
    layout.FatRegionEnd = 100;
    layout.RootDirSectors = 32;
    for (const std::uint8_t kind : {16, 32}) {
        layout.FileSystemKind = static_cast<FileSystemKind>(kind);
        const std::uint64_t extra = kind == 16 ? 132 : 100;
        for (const std::int64_t cluster : std::initializer_list<std::int64_t>{0, 1, 2, 0x7FFFFFFF, 0x123456789, -5}) {
            // Below cluster 2 the unsigned arithmetic wraps to a sector past any volume.
            const std::uint64_t expected = static_cast<std::uint64_t>(cluster - 2) * 64 + extra;
            EXPECT_EQ(layout.FatClusterToSector(cluster), expected) << cluster;
            EXPECT_EQ(layout.ClusterSector(static_cast<std::uint64_t>(cluster)), expected) << cluster;
        }
    }
}

TEST(FatLayout, FailsOnlyWhenTheFatCannotBeRead)
{
    // The FAT lies past the end of the volume: the read delivers nothing.
    const std::string pastEnd = MakeFatVolume("past.img", {512, 4, 1000, 2, 512, 8, 0, "FAT16   "}, 600);
    TestVolume past = UseVolume(pastEnd);
    ASSERT_EQ(past.Kind(), 16);
    EXPECT_FALSE(past.LoadFat());
    EXPECT_EQ(past.Layout.FatRegionEnd, 1016) << "the fields are set all the same";

    // A FAT that runs past the end of a cut-off image is a short read: what was there, the
    // rest zero. 1000 clusters need 8 sectors of FAT32 entries; 5 are left after sector 995.
    const std::string shortFat = MakeFatVolume("short.img", {512, 1, 995, 2, 0, 0, 50, "FAT32   "}, 1000);
    TestVolume cut = UseVolume(shortFat);
    ASSERT_EQ(cut.Kind(), 32);
    ASSERT_TRUE(cut.LoadFat());
    const std::vector<std::uint8_t>& fat = cut.Layout.FatImage;
    ASSERT_EQ(fat.size(), 8u * 512);
    EXPECT_TRUE(Bytes(fat.begin(), fat.begin() + 5 * 512) == ReadFileRange(shortFat, 995 * 512, 5 * 512));
    EXPECT_TRUE(std::all_of(fat.begin() + 5 * 512, fat.end(), [](std::uint8_t b) { return b == 0; }));

    // An unreadable boot sector reads as zeros: an empty FAT, read successfully.
    VolumeLayout layout;
    layout.SectorsPerCluster = 8;
    layout.FileSystemKind = FileSystemKind::Fat32;
    EXPECT_TRUE(LoadFatLayout(VolumeSource::Open(WriteImage("empty.img", {})), layout));
    EXPECT_EQ(layout.FatBytes, 0);
    EXPECT_EQ(layout.RootDirSectors, 8);
    EXPECT_FALSE(LoadFatLayout(VolumeSource::Open((ScratchDir() / "no such volume").string()), layout));
}

TEST(FatLayout, RefusesAFatLargerThanTheVolume)
{
    // 2^32 - 1 sectors per FAT would be a 2 TiB allocation if believed.
    TestVolume hostile32 = UseVolume(MakeFatVolume("hostile32.img", {512, 8, 32, 2, 0, 0, 0xFFFFFFFF, "FAT32   "}, 64));
    ASSERT_EQ(hostile32.Kind(), 32);
    EXPECT_FALSE(hostile32.LoadFat());
    EXPECT_TRUE(hostile32.Layout.FatImage.empty());

    TestVolume hostile16 = UseVolume(MakeFatVolume("hostile16.img", {4096, 1, 1, 2, 512, 65535, 0, "FAT16   "}, 64));
    ASSERT_EQ(hostile16.Kind(), 16);
    EXPECT_FALSE(hostile16.LoadFat());
    EXPECT_TRUE(hostile16.Layout.FatImage.empty());

    // Sectors of a size FAT does not have: a 32 KiB sector of 128 per cluster made the scan read
    // 128 MiB at a time.
    for (const std::uint16_t sector : {256, 768, 8192, 32768}) {
        TestVolume odd = UseVolume(MakeFatVolume("odd.img", {sector, 128, 1, 2, 512, 4, 0, "FAT16   "}, 64));
        ASSERT_EQ(odd.Kind(), 16);
        EXPECT_FALSE(odd.LoadFat()) << sector;
    }
}

// A size field that claims nearly the whole volume for the FAT once cost as much memory as the
// volume: only the entries of the volume's clusters are held.
TEST(FatLayout, HoldsOnlyTheEntriesOfTheVolumesClusters)
{
    // 8192 sectors of 4 per cluster: 2048 clusters, whose 2050 entries fill 9 sectors.
    const std::string path = MakeFatVolume("whole.img", {512, 4, 1, 2, 512, 8000, 0, "FAT16   "}, 8192);
    TestVolume volume = UseVolume(path);
    ASSERT_EQ(volume.Kind(), 16);
    ASSERT_TRUE(volume.LoadFat());
    const VolumeLayout& layout = volume.Layout;
    EXPECT_EQ(layout.FatBytes, 8000 * 512) << "the field as the boot sector gives it";
    EXPECT_EQ(layout.FatRegionEnd, 16001);
    ASSERT_EQ(layout.FatImage.size(), 9u * 512);
    EXPECT_TRUE(layout.FatImage == ReadFileRange(path, 512, 9 * 512));
    // Every cluster has a held entry; past them, entries read as free.
    EXPECT_EQ(layout.FatEntriesHeld(), 9u * 512 / 2);
}

// The real volumes: geometry as fsck.fat reports it, FAT as it lies in the image.
TEST(FatLayout, RealVolumesMatchFsckFat)
{
    const auto volumes = RealVolumes();
    for (const char* name : {"fat12_s2", "fat16_s1", "fat16_s4", "fat32_s1", "fat32_s8"}) {
        SCOPED_TRACE(name);
        const std::string path = (volumes / (std::string(name) + ".img")).string();
        const std::string report = RunCommand("fsck.fat -n -v '" + path + "' 2>&1").Output;
        const bool fat32 = std::string(name).starts_with("fat32");

        TestVolume volume = UseVolume(path);
        ASSERT_EQ(volume.Kind(), fat32 ? 32 : 16);
        ASSERT_TRUE(volume.LoadFat());
        const VolumeLayout& layout = volume.Layout;
        EXPECT_EQ(layout.BytesPerSector, Match(report, R"((\d+) bytes per logical sector)"));
        EXPECT_EQ(layout.BytesPerSector * layout.SectorsPerCluster, Match(report, R"((\d+) bytes per cluster)"));
        EXPECT_EQ(layout.FatBytes, Match(report, R"((\d+) bytes per FAT)"));
        const std::int64_t fatStart = Match(report, R"(First FAT starts at byte (\d+))");
        EXPECT_EQ(layout.FatImage.size(), HeldFatBytes(path, layout));
        EXPECT_TRUE(layout.FatImage == ReadFileRange(path, static_cast<std::uint64_t>(fatStart), HeldFatBytes(path, layout)));
        EXPECT_EQ(layout.FatClusterToSector(2), Match(report, R"(Data area starts at byte \d+ \(sector (\d+)\))"));
        if (!fat32) {
            EXPECT_EQ(layout.FatRegionEnd, Match(report, R"(Root directory starts at byte \d+ \(sector (\d+)\))"));
        }
        EXPECT_EQ(layout.FatImage[0], 0xF8) << "media byte in the first FAT entry";
        EXPECT_FALSE(layout.FatEntryFree(0)) << "the media entry is no free cluster";
    }
}
