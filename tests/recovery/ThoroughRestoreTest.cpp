// Writing a find that carries a thorough record: the name it gets, numbering on a clash, and
// exactly its bytes, into a restore folder or to the preview file.
#include "recovery/OrderedRestore.h"
#include "recovery/ThoroughRestore.h"
#include "recovery/WriteFind.h"
#include "support/Files.h"
#include "support/Scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// A GIF's entry whose record holds its bytes, as an NTFS file record holds a small file; the
// picture ends after length of them.
FoundEntry Resident(std::string name, std::vector<std::uint8_t> bytes, std::size_t length = SIZE_MAX)
{
    auto record = std::make_shared<ThoroughRecord>();
    record->OriginalName = std::move(name);
    record->Length = std::min(length, bytes.size());
    record->ResidentData = std::move(bytes);
    return FoundEntry{"Image 3.gif", "0", std::move(record)};
}

// Such a find is written without a volume.
WriteFindResult Write(const FoundEntry& entry, FindTarget& target)
{
    static const OpenVolume nowhere(VolumeSource(), nullptr);
    PictureObjects pictures;
    WriteFindWork work;
    return WriteFind(nowhere, pictures, ImageKind::Gif, entry, target, work);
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
    for (const auto& c : cases) {
        const FoundEntry entry = Resident(c.Original, {1});
        EXPECT_EQ(ThoroughFileName(*entry.Thorough, entry.Key), c.Name) << c.Original;
        EXPECT_EQ(FindCaption(entry), c.Name) << "listed as it is restored";
    }
    EXPECT_EQ(FindCaption(FoundEntry{"Image 7.png", "12", nullptr}), "Image 7.png");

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
    for (const auto& c : captions) {
        const FoundEntry entry = Resident(c.Original, {1});
        EXPECT_EQ(ThoroughCaption(*entry.Thorough, entry.Key), c.Caption) << c.Original;
    }

    EXPECT_EQ(NumberedFileName("IMG_1.JPG", 2), "IMG_1 (2).JPG");
    EXPECT_EQ(NumberedFileName("archive.tar.gz", 3), "archive.tar (3).gz");
    EXPECT_EQ(NumberedFileName("README", 2), "README (2)");
    EXPECT_EQ(NumberedFileName(".hidden", 2), ".hidden (2)");
}

TEST(ThoroughRestore, WritesExactlyTheBytesAndNeverReplacesAFile)
{
    const std::string folder = FreshFolder("restore");
    const std::vector<std::uint8_t> bytes = {'G', 'I', 'F', '8', '9', 'a', 0, 0x3B};
    const std::vector<std::uint8_t> picture(bytes.begin(), bytes.begin() + 6);
    // A link of the name must be neither followed nor replaced.
    fs::create_symlink(folder + "/target", folder + "/dup.gif");
    FindTarget target = FindTarget::IntoFolder(folder);
    const FoundEntry find = Resident("dup.gif", bytes, 6);   // the picture ends before what the record holds
    EXPECT_EQ(Write(find, target), WriteFindResult::Written);
    EXPECT_EQ(Write(find, target), WriteFindResult::Written);
    EXPECT_TRUE(fs::is_symlink(folder + "/dup.gif"));
    EXPECT_FALSE(fs::exists(folder + "/target"));
    EXPECT_EQ(ReadFileBytes(folder + "/dup (2).gif"), picture);
    EXPECT_EQ(ReadFileBytes(folder + "/dup (3).gif"), picture);

    EXPECT_EQ(Write(Resident("empty.gif", {}), target), WriteFindResult::Skipped);
    FindTarget missing = FindTarget::IntoFolder(folder + "/missing");
    EXPECT_EQ(Write(Resident("x.gif", bytes), missing), WriteFindResult::WriteFailed);

    // The preview file: exactly the picture, over what was there.
    WriteFileBytes(folder + "/preview.gif", {1, 2, 3});
    FindTarget preview = FindTarget::ToFile(folder + "/preview.gif");
    EXPECT_EQ(Write(find, preview), WriteFindResult::Written);
    EXPECT_EQ(ReadFileBytes(folder + "/preview.gif"), picture);
}

// Past a sensible " (N)", a find of a much-used name takes its own "Image N.ext", and when the
// folder holds that too, the first free number of it: every find is written, none replaced.
TEST(ThoroughRestore, EveryFindOfOneNameIsWritten)
{
    const std::string folder = FreshFolder("one_name");
    WriteFileText(folder + "/Image 10001.gif", "mine");
    WriteFileText(folder + "/same (7).gif", "mine too");
    FindTarget target = FindTarget::IntoFolder(folder);
    constexpr int Finds = 10002;
    for (int number = 1; number <= Finds; ++number) {
        FoundEntry find = Resident("same.gif", {'G', 'I', 'F', static_cast<std::uint8_t>(number)});
        find.Key = "Image " + std::to_string(number) + ".gif";
        ASSERT_EQ(Write(find, target), WriteFindResult::Written) << number;
    }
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

// Finds of one name read on several threads get the names one writer gives them in list order,
// each with its own bytes, and every find is counted.
TEST(ThoroughRestore, SeveralThreadsNameTheFindsAsOneDoes)
{
    std::vector<FoundEntry> finds;
    for (std::uint8_t i = 0; i < 40; ++i)
        finds.push_back(Resident(i % 3 == 0 ? "other.gif" : "same.gif", {'G', 'I', 'F', i}));
    finds.push_back(Resident("", {}));   // nothing to read: skipped, counted in its turn
    const OpenVolume nowhere(VolumeSource(), nullptr);
    std::vector<std::string> folders;
    for (const int threads : {0, 3}) {
        folders.push_back(FreshFolder("ordered_restore_" + std::to_string(threads)));
        FindTarget target = FindTarget::IntoFolder(folders.back());
        std::vector<FindToWrite> toWrite;
        for (const FoundEntry& find : finds)
            toWrite.push_back({ImageKind::Gif, &find});
        const RestoreTally tally = RestoreInOrder(nowhere, target, threads, toWrite, [] { return false; });
        EXPECT_EQ(tally.Restored, 40) << threads;
        EXPECT_EQ(tally.Skipped, 1) << threads;
    }
    const std::vector<std::string> names = Listing(folders[0]);
    ASSERT_EQ(names.size(), 40u);
    EXPECT_EQ(Listing(folders[1]), names);
    for (const std::string& name : names)
        EXPECT_EQ(ReadFileBytes(folders[1] + "/" + name), ReadFileBytes(folders[0] + "/" + name)) << name;
    EXPECT_EQ(ReadFileBytes(folders[1] + "/same (2).gif"), (std::vector<std::uint8_t>{'G', 'I', 'F', 2}));
}

} // namespace
