// The acceptance step: what a decoded candidate leaves behind (key, count, thumbnail, views), and
// that a candidate which does not decode leaves nothing and uses no number.
#include "KindSet.h"
#include "ListedFinds.h"

#include "discovery/FoundImages.h"
#include "support/Files.h"
#include "support/PhotoVolumes.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>

namespace {

// Reads a fixture picture; an empty result is flagged but still returned, so the offer that uses
// it fails as well.
std::vector<std::uint8_t> Picture(const std::string& name)
{
    const auto bytes = ReadFileBytes(PhotoVolumeFolder() + "/pictures/" + name);
    EXPECT_FALSE(bytes.empty()) << name;
    return bytes;
}

// FoundView that turns each callback into one line in Events, so a test compares the whole order
// of calls in one check; AddThumbnail also keeps each thumbnail for pixel checks.
class RecordingView : public FoundView {
public:
    void ShowLatestFind(ImageKind kind, const PixelBitmap& picture) override
    {
        Events.push_back("view " + std::string(SectionName(kind)) + " " + std::to_string(picture.Width) + "x" + std::to_string(picture.Height));
    }
    void ShowCount(ImageKind kind, std::int32_t count) override
    {
        Events.push_back("count " + std::string(SectionName(kind)) + " " + std::to_string(count));
    }
    void AddThumbnail(ImageKind kind, const PixelBitmap& thumbnail) override
    {
        Events.push_back("thumbnail " + std::string(SectionName(kind)) + " " + std::to_string(thumbnail.PixelWidth) + "x" + std::to_string(thumbnail.PixelHeight));
        Thumbnails.push_back(thumbnail);
    }
    void FindRecorded(ImageKind, const FoundEntry& entry, FoundCluster cluster, const PixelBitmap&) override
    {
        // Thorough entries get a suffix, so a plain find and a thorough one record differently.
        Events.push_back("key " + entry.Key + "=" + std::to_string(cluster) + (entry.Thorough ? " thorough" : ""));
    }
    void ShowSummary(std::int32_t total) override { Events.push_back("summary " + std::to_string(total)); }
    void ResultsEmptied() override { Events.push_back("emptied"); }

    std::vector<std::string> Events;
    std::vector<PixelBitmap> Thumbnails;
};

// Section names map back to their kinds exactly: the result list finds a section's kind this way.
static_assert(KindOfSection("Jpg") == ImageKind::Jpg && KindOfSection("Gif") == ImageKind::Gif &&
              KindOfSection("Png") == ImageKind::Png);
// Lookup is by exact text: another case, a trailing blank or an empty name gives no kind.
static_assert(!KindOfSection("png") && !KindOfSection("Png ") && !KindOfSection(""));

// Wraps the bytes in a MemoryStream and offers them once; the result is AddFoundImage's, true when
// the candidate was accepted.
bool OfferPicture(FoundImages& finds, ImageKinds kinds, const std::vector<std::uint8_t>& bytes, FoundCluster cluster)
{
    MemoryStream stream;
    stream.Assign(bytes);
    return finds.AddFoundImage(kinds, stream, cluster);
}

TEST(FoundImages, AcceptedFindsAreNumberedPerKindShownAndRecorded)
{
    RecordingView view;
    FoundImages finds("", &view);
    EXPECT_TRUE(OfferPicture(finds, Kinds({ImageKind::Jpg}), Picture("JFIF1.JPG"), 100));
    EXPECT_TRUE(OfferPicture(finds, Kinds({ImageKind::Gif}), Picture("ANIM.GIF"), 200));
    EXPECT_TRUE(OfferPicture(finds, Kinds({ImageKind::Png}), Picture("PIC2.PNG"), 300));
    EXPECT_TRUE(OfferPicture(finds, Kinds({ImageKind::Jpg}), Picture("JFIF3.JPG"), 400));

    // Keys are numbered per kind in offer order, so the second JPEG is Image 2.jpg; entries are
    // grouped by section, so both JPEGs come before the GIF although the GIF was offered between
    // them.
    EXPECT_EQ(ListedFinds(finds.List()), (std::vector<std::string>{
        "Jpg\tImage 1.jpg\t100", "Jpg\tImage 2.jpg\t400", "Gif\tImage 1.gif\t200", "Png\tImage 1.png\t300"}));
    EXPECT_EQ(finds.Count(ImageKind::Jpg), 2);
    EXPECT_EQ(finds.TotalCount(), 4);
    // Each accepted find sends view, count, thumbnail, key and summary in that order; the
    // thumbnail is 80x80 whatever the picture's size, and summary carries the running total.
    EXPECT_EQ(view.Events, (std::vector<std::string>{
        "view Jpg 320x240", "count Jpg 1", "thumbnail Jpg 80x80", "key Image 1.jpg=100", "summary 1",
        "view Gif 60x40", "count Gif 1", "thumbnail Gif 80x80", "key Image 1.gif=200", "summary 2",
        "view Png 33x17", "count Png 1", "thumbnail Png 80x80", "key Image 1.png=300", "summary 3",
        "view Jpg 40x30", "count Jpg 2", "thumbnail Jpg 80x80", "key Image 2.jpg=400", "summary 4"}));

    // The thumbnail is the picture stretched over all of it: its corners are the picture's.
    const PixelBitmap& decoded = finds.DecodedBitmap();
    // The last thumbnail is that of JFIF3.JPG, the last decode, which DecodedBitmap still holds.
    const PixelBitmap& thumbnail = view.Thumbnails.back();
    EXPECT_EQ(thumbnail.Pixels.front(), decoded.Pixels.front());
    EXPECT_EQ(thumbnail.Pixels.back(), decoded.Pixels.back());
    // The transparent top-left pixel of PIC2.PNG shows the white underneath.
    EXPECT_EQ(view.Thumbnails[2].Pixels.front(), 0xFFFFFFFFu);

    // After Reset the list and total are empty, the view is told, and numbering starts again at
    // Image 1.
    finds.Reset();
    EXPECT_TRUE(finds.List().Sections().empty());
    EXPECT_EQ(finds.TotalCount(), 0);
    EXPECT_EQ(view.Events.back(), "emptied");
    EXPECT_TRUE(OfferPicture(finds, Kinds({ImageKind::Jpg}), Picture("JFIF3.JPG"), 9));
    EXPECT_EQ(ListedFinds(finds.List()), std::vector<std::string>{"Jpg\tImage 1.jpg\t9"});
}

std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> bytes, std::size_t keep)
{
    // Keeps at most keep bytes; a keep beyond the size leaves the bytes whole.
    bytes.resize(std::min(keep, bytes.size()));
    return bytes;
}

std::vector<std::uint8_t> Concat(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<std::uint8_t> Garbage(std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    // A fixed seed gives the same bytes on every run; each byte is bits 16 to 23 of one linear
    // congruential step.
    std::uint32_t state = 12345;
    for (auto& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(state >> 16);
    }
    return bytes;
}

// A PNG whose IHDR says width 0, with a correct CRC so that only the size is wrong.
std::vector<std::uint8_t> ZeroWidthPng()
{
    auto bytes = Picture("PIC1.PNG");
    std::fill_n(bytes.begin() + 16, 4, 0);   // IHDR width
    // Under the PNG standard the CRC covers the chunk type at 12 and the 13 IHDR data bytes, 17
    // bytes in all, and is stored big-endian at 29 to 32.
    const auto crc = static_cast<std::uint32_t>(crc32(0, bytes.data() + 12, 17));
    for (int i = 0; i < 4; ++i)
        bytes[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    return bytes;
}

// A JPEG whose frame header says height 0.
std::vector<std::uint8_t> ZeroHeightJpeg()
{
    auto bytes = Picture("JFIF3.JPG");
    // Looks for the first 0xFF 0xC0 pair past the first two bytes; the height is the two bytes
    // after the segment length and the precision byte. If no pair is found the bytes stay
    // unchanged.
    for (std::size_t i = 2; i + 8 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
            bytes[i + 5] = bytes[i + 6] = 0;
            break;
        }
    }
    return bytes;
}

std::vector<std::uint8_t> ZeroSizeGif()
{
    auto bytes = Picture("STILL.GIF");
    std::fill_n(bytes.begin() + 6, 4, 0);   // logical screen width and height
    return bytes;
}

struct Rejected {
    const char* Name;
    ImageKinds Kinds;
    std::vector<std::uint8_t> Bytes;
};

TEST(FoundImages, CandidatesThatDoNotDecodeLeaveNoTraceAndUseNoNumber)
{
    const auto gif = Picture("ANIM.GIF");
    const auto png = Picture("PIC1.PNG");
    const auto jpg = Picture("JFIF1.JPG");
    // Every case fails for at least one listed kind. GifAndPngWithoutPng shows that a GIF which
    // decodes is still dropped when the PNG listed with it does not, and NoKind that an empty set
    // accepts nothing.
    const std::vector<Rejected> cases{
        {"TruncatedGif", Kinds({ImageKind::Gif}), Cut(gif, gif.size() / 2)},
        {"GifWithoutTrailer", Kinds({ImageKind::Gif}), Cut(gif, gif.size() - 1)},
        {"TruncatedPng", Kinds({ImageKind::Png}), Cut(png, png.size() - 12)},
        {"GifHeaderThenGarbage", Kinds({ImageKind::Gif}), Concat(Cut(gif, 13), Garbage(4000))},
        {"PngHeaderThenGarbage", Kinds({ImageKind::Png}), Concat(Cut(png, 33), Garbage(4000))},
        {"JfifHeaderThenGarbage", Kinds({ImageKind::Jpg}), Concat(Cut(jpg, 20), Garbage(4000))},
        {"ZeroWidthPng", Kinds({ImageKind::Png}), ZeroWidthPng()},
        {"ZeroHeightJpeg", Kinds({ImageKind::Jpg}), ZeroHeightJpeg()},
        {"ZeroSizeGif", Kinds({ImageKind::Gif}), ZeroSizeGif()},
        // The JPEG class takes every byte, so nothing is left for a second kind.
        {"JpgAndGif", Kinds({ImageKind::Jpg, ImageKind::Gif}), Concat(jpg, gif)},
        {"GifAndPngWithoutPng", Kinds({ImageKind::Gif, ImageKind::Png}), Concat(gif, Garbage(500))},
        {"NoKind", ImageKinds{}, gif},
    };
    // Each case starts from a fresh list and view, so nothing from an earlier case is counted.
    for (const Rejected& c : cases) {
        RecordingView view;
        FoundImages finds("", &view);
        // A rejected candidate must return false, send no view callback, add no entry and count
        // nothing.
        EXPECT_FALSE(OfferPicture(finds, c.Kinds, c.Bytes, 77)) << c.Name;
        EXPECT_TRUE(view.Events.empty()) << c.Name;
        EXPECT_TRUE(finds.List().Sections().empty()) << c.Name;
        EXPECT_EQ(finds.TotalCount(), 0) << c.Name;

        // A good GIF offered next must still be Image 1.gif, which shows the rejected candidate
        // took no number.
        EXPECT_TRUE(OfferPicture(finds, Kinds({ImageKind::Gif}), gif, 78)) << c.Name;
        EXPECT_EQ(ListedFinds(finds.List()), std::vector<std::string>{"Gif\tImage 1.gif\t78"}) << c.Name;
    }
}

TEST(FoundImages, TwoKindsDecodeOneAfterTheOtherFromTheSameStream)
{
    RecordingView view;
    FoundImages finds("", &view);
    // The GIF is decoded first and the PNG from where the GIF's bytes end; both entries carry the
    // same cluster.
    EXPECT_TRUE(OfferPicture(finds, Kinds({ImageKind::Gif, ImageKind::Png}), Concat(Picture("STILL.GIF"), Picture("PIC1.PNG")), 500));
    // Each kind is numbered 1 in its own section, and the view gets a single summary after both
    // kinds, not one per kind.
    EXPECT_EQ(ListedFinds(finds.List()), (std::vector<std::string>{"Gif\tImage 1.gif\t500", "Png\tImage 1.png\t500"}));
    // Both kinds show the last decode, the PNG.
    EXPECT_EQ(view.Events, (std::vector<std::string>{
        "view Gif 120x90", "count Gif 1", "thumbnail Gif 80x80", "key Image 1.gif=500",
        "view Png 120x90", "count Png 1", "thumbnail Png 80x80", "key Image 1.png=500", "summary 2"}));
}

} // namespace
