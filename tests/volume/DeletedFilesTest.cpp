// The deleted-file walkers on real FAT16, FAT32 and NTFS volumes made by mtools and ntfs-3g: every
// deleted file comes back under its long name with its size, and its extents hold its bytes.
#include "volume/DeletedFiles.h"

#include "VolumeTestSupport.h"
#include "support/Files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace {

const std::string& NamedVolumeFolder()
{
    // The static lambda runs the fixture script once per test process. A failed build is recorded
    // but the folder is still returned, so later reads find an empty manifest.
    static const std::string folder = [] {
        const std::string out = (SharedWorkDir() / "named_volumes").string();
        const std::string command = std::string(QUILLORY_FIXTURE_DIR) + "/make_named_volumes.sh '" + out + "'";
        if (std::system(command.c_str()) != 0)
            ADD_FAILURE() << "could not build the named volumes: " << command;
        return out;
    }();
    return folder;
}

struct PlacedFile {
    std::string Name;
    bool Deleted = false;
    std::uint64_t Size = 0;
    std::string Original;
};

// Each line holds the name up to a tab, so a name may have spaces, then a deleted flag, the size
// and the original's file name under files/. Without the .tsv the loop never runs and the result
// is empty.
std::vector<PlacedFile> Manifest(const std::string& volume)
{
    std::vector<PlacedFile> files;
    std::ifstream in(NamedVolumeFolder() + "/" + volume + ".tsv");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        PlacedFile file;
        int deleted = 0;
        std::getline(fields, file.Name, '\t');
        fields >> deleted >> file.Size >> file.Original;
        file.Deleted = deleted != 0;
        file.Original = NamedVolumeFolder() + "/files/" + file.Original;
        files.push_back(file);
    }
    return files;
}

// The file's bytes as its extents hold them, cut to its size.
Bytes ReadExtents(const OpenVolume& volume, const DeletedFile& file, bool fat)
{
    // Whole clusters are read extent by extent, then the tail is cut. A 10000-byte file in one
    // 3-cluster extent of 4096 bytes reads 12288 bytes and keeps 10000. FAT and NTFS map clusters
    // to sectors differently, hence the flag.
    Bytes bytes;
    const VolumeLayout& layout = volume.Layout();
    const std::uint64_t clusterBytes = std::uint64_t(layout.BytesPerSector) * std::uint64_t(layout.SectorsPerCluster);
    for (const FileExtent& extent : file.Extents) {
        const std::size_t at = bytes.size();
        bytes.resize(at + extent.Clusters * clusterBytes);
        const std::uint64_t sector = fat ? layout.FatClusterToSector(static_cast<std::int64_t>(extent.FirstCluster))
                                         : layout.NtfsClusterToSector(extent.FirstCluster);
        EXPECT_TRUE(volume.ReadVolumeSectors(sector, bytes.data() + at, static_cast<std::int32_t>(extent.Clusters * clusterBytes)));
    }
    if (bytes.size() > file.Size)
        bytes.resize(file.Size);
    return bytes;
}

// Each deleted file of the manifest is listed once under its name, with its size and its bytes;
// no kept file is listed.
void ExpectManifest(const OpenVolume& open, const std::string& volume, const std::vector<DeletedFile>& listed, bool fat)
{
    // A multimap, since one name can be listed more than once. Each match is erased so it cannot
    // serve two manifest lines, and whatever remains at the end was listed without being a deleted
    // file of the manifest.
    std::multimap<std::string, const DeletedFile*> byName;
    for (const DeletedFile& file : listed)
        byName.emplace(file.Name, &file);
    const std::vector<PlacedFile> placedFiles = Manifest(volume);
    ASSERT_FALSE(placedFiles.empty()) << volume << " has no manifest";
    for (const PlacedFile& placed : placedFiles) {
        SCOPED_TRACE(volume + ": " + placed.Name);
        auto [first, last] = byName.equal_range(placed.Name);
        if (!placed.Deleted) {
            EXPECT_EQ(first, last) << "a kept file is listed";
            continue;
        }
        const Bytes original = ReadFileBytes(placed.Original);
        auto match = std::find_if(first, last, [&](const auto& entry) { return entry.second->Size == placed.Size; });
        ASSERT_NE(match, last) << "not listed with its size";
        const DeletedFile& file = *match->second;
        // A file with no extents is expected to carry its bytes in ResidentData.
        if (file.Extents.empty())
            EXPECT_EQ(file.ResidentData, original);
        else
            EXPECT_EQ(ReadExtents(open, file, fat), original);
        byName.erase(match);
    }
    for (const auto& [name, file] : byName)
        ADD_FAILURE() << volume << ": listed, but not deleted there: " << name << " (" << file->Size << " bytes)";
}

class FatVolumes : public testing::TestWithParam<const char*> {};

TEST_P(FatVolumes, DeletedFilesComeBackUnderTheirLongNames)
{
    const std::string volume = GetParam();
    TestVolume loaded = UseVolume(NamedVolumeFolder() + "/" + volume + ".img");
    ASSERT_NE(loaded.Kind(), 0);
    ASSERT_TRUE(loaded.LoadFat());
    const OpenVolume open = loaded.Open();
    const std::vector<DeletedFile> listed = ListDeletedFatFiles(open);
    // On FAT each deleted file is expected as one extent from its start cluster.
    for (const DeletedFile& file : listed)
        EXPECT_EQ(file.Extents.size(), 1u) << file.Name;
    ExpectManifest(open, volume, listed, true);
}

INSTANTIATE_TEST_SUITE_P(Real, FatVolumes, testing::Values("fat16_c2k", "fat32_c4k", "fat32_c32k"));

TEST(NtfsVolume, DeletedFilesComeBackWithTheirRunsOrResidentData)
{
    const std::string image = NamedVolumeFolder() + "/ntfs_c4k.img";
    if (!std::filesystem::exists(image))
        GTEST_SKIP() << "ntfs_c4k was not built (not root, or no FUSE for ntfs-3g?)";
    TestVolume loaded = UseVolume(image);
    // 64 is the kind the NTFS volume is expected to classify as.
    ASSERT_EQ(loaded.Kind(), 64);
    ASSERT_TRUE(loaded.LoadBitmap());
    const OpenVolume open = loaded.Open();
    const std::vector<DeletedFile> listed = ListDeletedNtfsFiles(open);
    ExpectManifest(open, "ntfs_c4k", listed, false);

    // Each line of the .frag file names a deleted file expected to lie in more than one run.
    std::ifstream fragmented(NamedVolumeFolder() + "/ntfs_c4k.frag");
    std::string name;
    while (std::getline(fragmented, name)) {
        const auto file = std::find_if(listed.begin(), listed.end(), [&](const DeletedFile& f) { return f.Name == name; });
        ASSERT_NE(file, listed.end()) << name;
        EXPECT_GT(file->Extents.size(), 1u) << name << " should lie in several runs";
    }
    const auto small = std::find_if(listed.begin(), listed.end(), [](const DeletedFile& f) { return f.Name == "klein.txt"; });
    ASSERT_NE(small, listed.end());
    // klein.txt is expected to have no extents, so its bytes come from ResidentData.
    EXPECT_TRUE(small->Extents.empty());
}

// The record of "Ferien am Meer ..." on a copy of the volume, its run list pointed past the end of
// the volume: that file is skipped, the others stay.
TEST(NtfsVolume, AFileWhoseRunsLeaveTheVolumeIsSkipped)
{
    const std::string image = NamedVolumeFolder() + "/ntfs_c4k.img";
    if (!std::filesystem::exists(image))
        GTEST_SKIP() << "ntfs_c4k was not built (not root, or no FUSE for ntfs-3g?)";
    Bytes volume = ReadFileBytes(image);
    const std::string name = "Ferien am Meer";
    Bytes utf16;
    for (const char c : name) {
        utf16.push_back(static_cast<std::uint8_t>(c));
        utf16.push_back(0);
    }
    const auto found = std::search(volume.begin(), volume.end(), utf16.begin(), utf16.end());
    ASSERT_NE(found, volume.end());
    // The record is found by rounding the match down to a multiple of 1024, which takes for
    // granted that records lie 1024-aligned in the image.
    const std::size_t record = static_cast<std::size_t>(found - volume.begin()) / 1024 * 1024;
    std::size_t attribute = record + (volume[record + 0x14] | volume[record + 0x15] << 8);
    // The attributes are walked by their lengths (bytes 4 and 5) until type 0x80. A 0xFF type byte
    // means the 0xFFFFFFFF end was reached with no data attribute.
    while (volume[attribute] != 0x80) {
        ASSERT_NE(volume[attribute], 0xFF);
        attribute += volume[attribute + 4] | volume[attribute + 5] << 8;
    }
    ASSERT_EQ(volume[attribute + 8], 1) << "its data should be non-resident";
    // The run list offset of a non-resident attribute is at 0x20, and its first byte is the header
    // with the two widths.
    const std::size_t runs = attribute + (volume[attribute + 0x20] | volume[attribute + 0x21] << 8);
    const std::size_t lengthWidth = volume[runs] & 0x0F;
    const std::size_t offsetWidth = volume[runs] >> 4;
    // Each offset byte becomes 0xFF and the last 0x7F, the largest positive value of that width,
    // which points far past the volume. Bytes at 510 and 511 of a block hold the check value on
    // disk, so a patch there would not reach the run list.
    for (std::size_t i = 0; i < offsetWidth; ++i) {
        const std::size_t at = runs + 1 + lengthWidth + i;
        ASSERT_NE((at - record) % 512, 510u) << "the patch would lie under the update sequence";
        ASSERT_NE((at - record) % 512, 511u) << "the patch would lie under the update sequence";
        volume[at] = i + 1 == offsetWidth ? 0x7F : 0xFF;
    }
    TestVolume loaded = UseVolume(WriteImage("runs_past_end.img", volume));
    ASSERT_EQ(loaded.Kind(), 64);
    ASSERT_TRUE(loaded.LoadBitmap());
    std::size_t others = 0;
    for (const DeletedFile& file : ListDeletedNtfsFiles(loaded.Open())) {
        EXPECT_EQ(file.Name.find(name), std::string::npos);
        ++others;
    }
    // The other five deleted files of the volume are still expected.
    EXPECT_EQ(others, 5u);
}

} // namespace
