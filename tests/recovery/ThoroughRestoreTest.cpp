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
        {"ctl \x1b[31mRED \x1b]0;title \x07.gif", "ctl _[31mRED _]0;title _.gif"},
        {"c1 \xc2\x9b" "31m.gif", "c1 _31m.gif"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ThoroughFileName(Resident(c.Original, {1})), c.Name) << c.Original;

    // Shown as it was found, its controls visible; the key where the name cannot be one.
    const struct {
        std::string Original, Caption;
    } captions[] = {
        {"Strand.gif", "Strand.gif"},
        {"a/b.gif", "a_b.gif"},
        {"ctl \x1b[31mRED \x1b]0;title \x07.gif", "ctl \\x1b[31mRED \\x1b]0;title \\x07.gif"},
        {"c1 \xc2\x9b" "31m.gif", "c1 \\u009b31m.gif"},
        {"", "Image 3.gif"},
        {"..", "Image 3.gif"},
    };
    for (const auto& c : captions)
        EXPECT_EQ(ThoroughCaption(Resident(c.Original, {1})), c.Caption) << c.Original;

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
    EXPECT_EQ(RestoreThoroughFind(find, folder, names, work), WriteFindResult::Written);
    EXPECT_EQ(RestoreThoroughFind(find, folder, names, work), WriteFindResult::Written);
    EXPECT_TRUE(fs::is_symlink(folder + "/dup.gif"));
    EXPECT_FALSE(fs::exists(folder + "/target"));
    EXPECT_EQ(ReadFileBytes(folder + "/dup (2).gif"), std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 6));
    EXPECT_EQ(ReadFileBytes(folder + "/dup (3).gif"), ReadFileBytes(folder + "/dup (2).gif"));

    ThoroughFind empty = Resident("empty.gif", {});
    EXPECT_EQ(RestoreThoroughFind(empty, folder, names, work), WriteFindResult::Skipped);
    EXPECT_EQ(RestoreThoroughFind(Resident("x.gif", bytes), folder + "/missing", names, work), WriteFindResult::WriteFailed);
}

// Past a sensible " (N)", a find of a much-used name takes its own "Image N.ext", and when the
// folder holds that too, the first free number of it: every find is written, none replaced.
TEST(ThoroughRestore, EveryFindOfOneNameIsWritten)
{
    const std::string folder = FreshFolder("one_name");
    WriteFileText(folder + "/Image 10001.gif", "mine");
    WriteFileText(folder + "/same (7).gif", "mine too");
    RestoredNames names;
    std::vector<std::uint8_t> work;
    constexpr int Finds = 10002;
    for (int number = 1; number <= Finds; ++number)
        ASSERT_EQ(RestoreThoroughFind(Resident("same.gif", {'G', 'I', 'F', static_cast<std::uint8_t>(number)}, number), folder, names, work),
                  WriteFindResult::Written) << number;
    EXPECT_EQ(Listing(folder).size(), static_cast<std::size_t>(Finds) + 2);
    EXPECT_EQ(ReadFileText(folder + "/Image 10001.gif"), "mine");
    EXPECT_EQ(ReadFileText(folder + "/same (7).gif"), "mine too");
    EXPECT_EQ(ReadFileBytes(folder + "/same.gif"), (std::vector<std::uint8_t>{'G', 'I', 'F', 1}));
    EXPECT_EQ(ReadFileBytes(folder + "/same (8).gif"), (std::vector<std::uint8_t>{'G', 'I', 'F', 7}));
    EXPECT_EQ(ReadFileBytes(folder + "/same (10000).gif"), (std::vector<std::uint8_t>{'G', 'I', 'F', 9999 % 256}));
    EXPECT_EQ(ReadFileBytes(folder + "/Image 10000.gif"), (std::vector<std::uint8_t>{'G', 'I', 'F', 10000 % 256}));
    EXPECT_EQ(ReadFileBytes(folder + "/Image 10001 (2).gif"), (std::vector<std::uint8_t>{'G', 'I', 'F', 10001 % 256}));
    EXPECT_EQ(ReadFileBytes(folder + "/Image 10002.gif"), (std::vector<std::uint8_t>{'G', 'I', 'F', 10002 % 256}));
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
