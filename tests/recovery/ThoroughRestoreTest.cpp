// Restoring a thorough find: the name it gets, numbering on a clash, and exactly its bytes.
#include "recovery/ThoroughRestore.h"
#include "support/Files.h"
#include "support/Scratch.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

ThoroughFind Resident(std::string name, std::vector<std::uint8_t> bytes, std::int32_t number = 3)
{
    ThoroughFind find;
    find.Kind = ImageKind::Gif;
    find.Number = number;
    find.OriginalName = std::move(name);
    find.Length = bytes.size();
    find.ResidentData = std::move(bytes);
    return find;
}

TEST(ThoroughRestore, NamesAFindByItsOriginalNameMadePlain)
{
    const struct {
        std::string Original, Name;
    } cases[] = {
        {"Strand.gif", "Strand.gif"},
        {"Ünïcödé café.gif", "Ünïcödé café.gif"},
        {"a/b.gif", "a_b.gif"},
        {std::string("nul\0.gif", 8), "nul_.gif"},
        {"", "Image 3.gif"},
        {".", "Image 3.gif"},
        {"..", "Image 3.gif"},
        {"/", "_"},
        {std::string(250, 'x') + ".gif", "Image 3.gif"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ThoroughFileName(Resident(c.Original, {1})), c.Name) << c.Original;

    EXPECT_EQ(NumberedFileName("IMG_1.JPG", 2), "IMG_1 (2).JPG");
    EXPECT_EQ(NumberedFileName("archive.tar.gz", 3), "archive.tar (3).gz");
    EXPECT_EQ(NumberedFileName("README", 2), "README (2)");
    EXPECT_EQ(NumberedFileName(".hidden", 2), ".hidden (2)");
}

TEST(ThoroughRestore, WritesExactlyTheBytesAndNeverReplacesAFile)
{
    const std::string folder = FreshFolder("restore");
    const std::vector<std::uint8_t> bytes = {'G', 'I', 'F', '8', '9', 'a', 0, 0x3B};
    // A link of the name must be neither followed nor replaced.
    fs::create_symlink(folder + "/target", folder + "/dup.gif");
    RestoredNames names;
    std::vector<std::uint8_t> work;
    ThoroughFind find = Resident("dup.gif", bytes);
    find.Length = 6;   // the picture ends before what the record holds
    const OpenVolume nowhere(VolumeSource(), nullptr);
    EXPECT_EQ(RestoreThoroughFind(nowhere, find, folder, names, work), WriteFindResult::Written);
    EXPECT_EQ(RestoreThoroughFind(nowhere, find, folder, names, work), WriteFindResult::Written);
    EXPECT_TRUE(fs::is_symlink(folder + "/dup.gif"));
    EXPECT_FALSE(fs::exists(folder + "/target"));
    EXPECT_EQ(ReadFileBytes(folder + "/dup (2).gif"), std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 6));
    EXPECT_EQ(ReadFileBytes(folder + "/dup (3).gif"), ReadFileBytes(folder + "/dup (2).gif"));

    ThoroughFind empty = Resident("empty.gif", {});
    EXPECT_EQ(RestoreThoroughFind(nowhere, empty, folder, names, work), WriteFindResult::Skipped);
    EXPECT_EQ(RestoreThoroughFind(nowhere, Resident("x.gif", bytes), folder + "/missing", names, work), WriteFindResult::WriteFailed);
}

TEST(ThoroughFindsTest, FindsARecordByItsKey)
{
    ThoroughFinds finds;
    ThoroughFind first = Resident("a", {1}, 1);
    ThoroughFind second = Resident("b", {1}, 2);
    finds.Add(first);
    finds.Add(second);
    ASSERT_NE(finds.FindByKey(ImageKind::Gif, "Image 2.gif"), nullptr);
    EXPECT_EQ(finds.FindByKey(ImageKind::Gif, "Image 2.gif")->OriginalName, "b");
    for (const char* key : {"Image 02.gif", "Image 3.gif", "Image 2.jpg", "Image .gif", "Image 2.gif ", "image 2.gif", "Image -1.gif"})
        EXPECT_EQ(finds.FindByKey(ImageKind::Gif, key), nullptr) << key;
    EXPECT_EQ(finds.FindByKey(ImageKind::Jpg, "Image 1.jpg"), nullptr);
}

} // namespace
