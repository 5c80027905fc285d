// Deleted 8.3 names get their lost first letter back from the camera pattern of the names beside
// them, and keep "_" where the folder tells nothing.
#include "volume/DeletedFiles.h"
#include "volume/ShortNameLetters.h"

#include "VolumeTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace {

// "IMG_0041.JPG" as its 11 stored name bytes.
ShortNameBytes Stored(const std::string& name)
{
    ShortNameBytes bytes;
    bytes.fill(' ');
    const std::size_t dot = name.find('.');
    const std::string base = name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
    std::copy(base.begin(), base.end(), bytes.begin());
    std::copy(extension.begin(), extension.end(), bytes.begin() + 8);
    return bytes;
}

std::string LetterFor(const std::string& lost, const std::vector<std::string>& known)
{
    std::vector<ShortNameBytes> names;
    for (const std::string& name : known)
        names.push_back(Stored(name));
    const ShortNameBytes lostName = Stored(lost);
    const auto letters = FirstLettersFromNeighbours(std::span(&lostName, 1), names);
    return letters[0] ? std::string(1, static_cast<char>(*letters[0])) : "_";
}

} // namespace

TEST(ShortNameLetters, CameraPatternsGiveTheLetterAndOthersDoNot)
{
    struct Case {
        const char* Lost;
        std::vector<std::string> Known;
        const char* Letter;
    };
    const Case cases[] = {
        {"_MG_0041.JPG", {"IMG_0001.JPG", "IMG_0040.JPG"}, "I"},
        {"_SC_0041.JPG", {"DSC_0107.JPG"}, "D"},
        {"_SCN0041.JPG", {"DSCN0001.JPG"}, "D"},
        {"_1010041.JPG", {"P1010001.JPG"}, "P"},
        {"_00_0041.JPG", {"100_0001.JPG"}, "1"},
        {"_MG_0041.JPG", {"IMG_0041.JPG"}, "I"},   // the same name written again
        // Nothing shared but the running number: an all-digit name tells no letter.
        {"_0230101.JPG", {"P1010001.JPG"}, "_"},
        // Another extension, length or prefix is another pattern.
        {"_MG_0041.JPG", {"IMG_0001.CR2"}, "_"},
        {"_MG_041.JPG", {"IMG_0001.JPG"}, "_"},
        {"_MG_0041.JPG", {"MVI_0001.JPG"}, "_"},
        // Disagreeing neighbours, no running number, a first byte no camera writes.
        {"_MG_0041.JPG", {"IMG_0001.JPG", "XMG_0002.JPG"}, "_"},
        {"_ACATION.JPG", {"VACATION.JPG"}, "_"},
        {"_MG_0041.JPG", {"_MG_0001.JPG"}, "_"},
        {"_MG_0041.JPG", {}, "_"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Lost);
        EXPECT_EQ(LetterFor(c.Lost, c.Known), c.Letter);
    }
}

// A DCIM folder of IMG_0001..IMG_0040 on a real FAT16 volume, 30 of them deleted by mtools, and a
// folder of unrelated names with some deleted.
TEST(ShortNameLetters, DeletedCameraNamesGetTheirLettersBackOnARealVolume)
{
    const std::string image = ScratchPath("letters.img");
    const std::string files = ScratchPath("letters");
    std::string script = "set -e; mkdir -p '" + files + "'; cd '" + files + "'; truncate -s 16M '" + image +
                         "'; mkfs.fat -F 16 -s 1 '" + image + "' >/dev/null; export MTOOLS_SKIP_CHECK=1; "
                         "mmd -i '" + image + "' ::DCIM ::DCIM/100CANON ::MISC; "
                         "for i in $(seq -w 1 40); do head -c 3000 /dev/urandom > IMG_00$i.JPG; done; "
                         "mcopy -i '" + image + "' IMG_00*.JPG ::DCIM/100CANON/; "
                         "mdel -i '" + image + "' $(for i in $(seq -w 1 30); do echo ::DCIM/100CANON/IMG_00$i.JPG; done); "
                         "for n in HOLIDAY REPORT NOTES CAT SUMMER; do head -c 3000 /dev/urandom > $n.JPG; done; "
                         "mcopy -i '" + image + "' HOLIDAY.JPG REPORT.JPG NOTES.JPG CAT.JPG SUMMER.JPG ::MISC/; "
                         "mdel -i '" + image + "' ::MISC/HOLIDAY.JPG ::MISC/NOTES.JPG ::MISC/SUMMER.JPG";
    ASSERT_TRUE(Shell(script)) << script;

    TestVolume loaded = UseVolume(image);
    ASSERT_TRUE(loaded.LoadFat());
    const OpenVolume open = loaded.Open();
    std::multiset<std::string> names;
    for (const DeletedFile& file : ListDeletedFatFiles(open))
        names.insert(file.Name);

    std::multiset<std::string> expected = {"_OLIDAY.JPG", "_OTES.JPG", "_UMMER.JPG"};
    for (int i = 1; i <= 30; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "IMG_%04d.JPG", i);
        expected.insert(name);
    }
    EXPECT_EQ(names, expected);
}
