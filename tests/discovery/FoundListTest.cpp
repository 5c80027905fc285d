// The found-image list: FindList.txt read at creation, damaged files, value lookup, emptying.
#include "ListedFinds.h"

#include "discovery/FoundList.h"
#include "support/Scratch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

std::string WriteText(const std::string& name, const std::string& text)
{
    // Each call writes into a fresh scratch folder; binary mode keeps CR LF and any other bytes
    // exactly as given.
    const std::string path = FreshFolder("found_list") + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

TEST(FoundList, ReadsFindListAtCreation)
{
    // CR LF and LF line ends mixed, blanks around the = and an empty line between sections.
    const std::string path = WriteText("FindList.txt",
        "[Jpg]\r\nImage 1.jpg=5000\r\nImage 2.jpg = 7001 \r\n\r\n[Png]\nImage 1.png=42\n");
    const FoundList list(path);
    EXPECT_EQ(ListedFinds(list), (std::vector<std::string>{
        "Jpg\tImage 1.jpg\t5000", "Jpg\tImage 2.jpg\t7001", "Png\tImage 1.png\t42"}));
    EXPECT_EQ(list.ReadInteger("Jpg", "Image 2.jpg"), 7001);
    // Section and key lookup ignore case.
    EXPECT_EQ(list.ReadInteger("jpg", "image 1.JPG"), 5000);
    EXPECT_EQ(list.ReadInteger("Png", "Image 1.png"), 42);
}

TEST(FoundList, MissingFileGivesAnEmptyList)
{
    const FoundList list(QUILLORY_TEST_WORK_DIR "/no such folder/FindList.txt");
    EXPECT_TRUE(list.Sections().empty());
    // A key that is not there reads as 0.
    EXPECT_EQ(list.ReadInteger("Jpg", "Image 1.jpg"), 0);
}

TEST(FoundList, DamagedFileKeepsWhatCanBeRead)
{
    // Lines before the first section, and after "[Jpg", which lacks its ], belong to no section,
    // so Image 9.jpg is not under Jpg.
    std::string text = "stray=1\n[Jpg\nImage 9.jpg=9\n[Gif]\n\x01\x02\xff garbage line\nImage 1.gif=77\n";
    // The length 17 keeps the NUL inside the string; the literal is split so the NUL escape is not
    // read together with the digits after it.
    text += std::string("Image 2.gif=1\0" "23\n", 17);
    // "[]" opens a section with an empty name, so its key is looked up with an empty section name;
    // the last line is read though no newline ends it.
    text += "; comment=5\n[]\nno section name=3\n[Png]\nImage 3.png=11";   // no final newline
    const FoundList list(WriteText("FindList.txt", text));
    EXPECT_EQ(list.ReadInteger("Jpg", "Image 9.jpg"), 0);
    EXPECT_EQ(list.ReadInteger("Gif", "Image 1.gif"), 77);
    EXPECT_EQ(list.ReadInteger("Gif", "Image 2.gif"), 0);   // "1", NUL, "23" is not a number
    EXPECT_EQ(list.ReadInteger("Png", "Image 3.png"), 11);
    EXPECT_EQ(list.ReadInteger("", "no section name"), 3);
}

// FindList.txt is read by the language files' ini rules; only the value's form and the lookup
// are its own. Each text is looked up for Jpg / Image 1.jpg.
TEST(FoundList, ReadsTheLanguageFilesIniLines)
{
    // Of two sections with one name in any case, the second is ignored with all its keys, so Image
    // 1.jpg under [jpg] reads 0; -12 reads as 2^32 - 12 = 4294967284.
    const struct {
        const char* Name;
        std::string Text;
        std::int64_t Value;
    } cases[] = {
        {"byte-order mark before the first section", "\xEF\xBB\xBF[Jpg]\nImage 1.jpg=5", 5},
        {"lone CR ends a line", "[Gif]\rImage 1.jpg=9\r[Jpg]\rImage 1.jpg=5\r", 5},
        {"CR LF ends a line", "[Jpg]\r\nImage 1.jpg=5\r\n", 5},
        {"control characters trimmed", "\x01[Jpg]\x02\n\tImage 1.jpg=5\x1f\n", 5},
        {"blanks around names and the =", "[ Jpg ]\n  Image 1.jpg  =  5  \n", 5},
        {"section and key ignore case", "[JPG]\nIMAGE 1.JPG=5", 5},
        {"of two sections of one name the first counts", "[Jpg]\nImage 2.jpg=7\n[jpg]\nImage 1.jpg=5", 0},
        {"first section kept after the second", "[Jpg]\nImage 1.jpg=5\n[JPG]\nImage 1.jpg=9", 5},
        {"of two keys the first counts", "[Jpg]\nimage 1.jpg=5\nImage 1.jpg=9", 5},
        {"; starts a comment, even with =", "[Jpg]\n;Image 1.jpg=9\n  ; x\nImage 1.jpg=5", 5},
        {"a section line ends with ]", "[Jpg] old\nImage 1.jpg=5", 0},
        {"a line without ] is no section", "[Gif]\n[Jpg\nImage 1.jpg=5", 0},
        {"the key ends at the first =", "[Jpg]\nImage 1.jpg==5", 0},
        {"lines before the first section", "Image 1.jpg=5\n[Jpg]", 0},
        {"a negative value of earlier versions as its low 32 bits", "[Jpg]\nImage 1.jpg=-12", 4294967284},
    };
    for (const auto& c : cases) {
        // LoadText fills a default-constructed list from text without any file.
        FoundList list;
        list.LoadText(c.Text);
        EXPECT_EQ(list.ReadInteger("Jpg", "Image 1.jpg"), c.Value) << c.Name;
    }

    // The keys keep file order, the first of equal keys stays, a repeated section adds none, and
    // "#" starts no comment.
    FoundList list;
    // Lines end with lone CRs; image 2.PNG repeats Image 2.png and is dropped, and Image 3.png
    // goes with its repeated [PNG] section.
    list.LoadText("[Png]\rImage 2.png=8\r# note=1\rImage 1.png=4\rimage 2.PNG=1\r[PNG]\rImage 3.png=3");
    EXPECT_EQ(ListedFinds(list),
              (std::vector<std::string>{"Png\tImage 2.png\t8", "Png\t# note\t1", "Png\tImage 1.png\t4"}));
}

// Values are 64-bit cluster numbers; what earlier versions kept in signed 32 bits reads as the
// cluster it stood for.
TEST(FoundList, ValuesReadAsClusterNumbersOrZero)
{
    FoundList list;
    // Values from -2^31 to -1 read as 2^32 plus the value, -3 giving 4294967293; -2147483649, one
    // past 2^63 - 1, letters, hex, a doubled sign, an inner blank and empty text all read as 0.
    const std::pair<const char*, std::int64_t> cases[] = {
        {"5000", 5000}, {"+12", 12}, {"-3", 4294967293}, {"2147483647", 2147483647}, {"2147483648", 2147483648},
        {"-2147483648", 2147483648}, {"-2147483649", 0}, {"8589934592", 8589934592},
        {"9223372036854775808", 0}, {"12abc", 0}, {"", 0}, {"0x10", 0}, {"+-1", 0}, {"1 2", 0}};
    int n = 0;
    // Keys are Image 1.jpg, Image 2.jpg and on, by position in cases; the second loop rebuilds the
    // same names.
    for (const auto& [text, _] : cases)
        list.Append("Jpg", "Image " + std::to_string(++n) + ".jpg", text);
    n = 0;
    for (const auto& [text, value] : cases)
        EXPECT_EQ(list.ReadInteger("Jpg", "Image " + std::to_string(++n) + ".jpg"), value) << text;
    // The same key under a section that does not exist reads 0.
    EXPECT_EQ(list.ReadInteger("Gif", "Image 1.jpg"), 0);
}

TEST(FoundList, ClearRemovesEverySection)
{
    FoundList list(WriteText("FindList.txt", "[Jpg]\nImage 1.jpg=5\n"));
    list.Append("Gif", "Image 1.gif", "9");
    // Clear drops both what the file gave and what Append added.
    list.Clear();
    EXPECT_TRUE(list.Sections().empty());
    EXPECT_EQ(list.ReadInteger("Jpg", "Image 1.jpg"), 0);
}

} // namespace
