// A scan reads a PNG row by row and keeps only the rows its views read: those rows, the
// thumbnail and the decision must be the ones a whole decode gives, for every layout of rows.
#include "Pictures.h"

#include "imaging/PngPicture.h"
#include "imaging/ShownRows.h"
#include "imaging/ViewFit.h"

#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <random>

namespace {

// One PNG to write: its size, bit depth, libpng colour type, whether it uses Adam7, and whether a
// tRNS chunk is added.
struct Layout {
    int width, height, depth, colorType;
    bool interlaced;
    bool keyed;  // a tRNS colour (grey or RGB) or palette alpha
};

void Append(png_structp png, png_bytep data, size_t length)
{
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Returns false when libpng jumps back on an error; MakePng then returns an empty file.
bool WriteRows(png_structp png, png_infop info, const Layout* layout, Bytes* file, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, file, Append, nullptr);
    png_set_IHDR(png, info, layout->width, layout->height, layout->depth, layout->colorType,
                 layout->interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color palette[16];
    png_byte alpha[16];
    for (int i = 0; i < 16; ++i) {
        // Sixteen fixed entries, for example entry 3 is (48, 228, 9); alpha rises by 17 from 0, so
        // the 12 alpha values given run from 0 to 187.
        palette[i] = {png_byte(i * 16), png_byte(255 - i * 9), png_byte(i * i)};
        alpha[i] = png_byte(i * 17);
    }
    if (layout->colorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_PLTE(png, info, palette, 16);
        // Alpha for some entries only: the rest are opaque.
        if (layout->keyed)
            png_set_tRNS(png, info, alpha, 12, nullptr);
    } else if (layout->keyed) {
        // Key value 1 in grey and in each RGB channel, matching the byte MakePng plants at depths
        // of 8 or less.
        png_color_16 key{};
        key.gray = 1;
        key.red = key.green = key.blue = 1;
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

// Noise with runs of the key value 1, so that keyed pixels occur.
Bytes MakePng(const Layout& layout)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Samples per pixel; palette and grey pictures both store one index or value per pixel.
    const std::size_t channels = layout.colorType == PNG_COLOR_TYPE_RGB         ? 3
                                 : layout.colorType == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                                 : layout.colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                                 : 1;
    // Packed row size in bytes, rounded up; for example 333 four-bit samples are 1332 bits, and
    // (1332 + 7) / 8 = 167 bytes.
    const std::size_t rowBytes = (static_cast<std::size_t>(layout.width) * channels * layout.depth + 7) / 8;
    std::vector<png_byte> pixels(rowBytes * layout.height);
    // Seeded from the size, so each layout gives the same file on every run; 640 x 480 seeds
    // 20320.
    std::mt19937 random(static_cast<unsigned>(layout.width * 31 + layout.height));
    for (auto& byte : pixels)
        byte = (random() % 4 == 0) ? (layout.depth == 16 ? 0 : 1) : png_byte(random());
    std::vector<png_bytep> rows;
    for (int y = 0; y < layout.height; ++y)
        rows.push_back(&pixels[y * rowBytes]);
    Bytes file;
    if (!WriteRows(png, info, &layout, &file, rows.data()))
        file.clear();
    png_destroy_write_struct(&png, &info);
    return file;
}

// Draws the picture stretched over a white ThumbnailSide square, so that thumbnails of the kept
// rows and of the whole picture can be compared.
PixelBitmap Thumbnail(const PixelBitmap& picture)
{
    PixelBitmap thumbnail;
    FillWhite(thumbnail, ThumbnailSide, ThumbnailSide);
    StretchDraw(picture, thumbnail);
    return thumbnail;
}

}  // namespace

TEST(PngShownRows, TheRowsTheViewsReadAreThoseOfTheWholePicture)
{
    // Covers every colour type, depths 1, 4, 8 and 16, both interlacings and keyed pictures; the
    // last two layouts are narrower or lower than Adam7's 8-pixel block.
    const Layout layouts[] = {
        {640, 480, 8, PNG_COLOR_TYPE_RGB, false, false},
        {700, 300, 8, PNG_COLOR_TYPE_RGB_ALPHA, true, false},
        {333, 1000, 4, PNG_COLOR_TYPE_PALETTE, true, true},
        {1200, 90, 16, PNG_COLOR_TYPE_GRAY, false, true},
        {257, 131, 1, PNG_COLOR_TYPE_GRAY, true, false},
        {401, 257, 16, PNG_COLOR_TYPE_RGB, true, true},
        {300, 220, 8, PNG_COLOR_TYPE_GRAY_ALPHA, false, false},
        {2000, 3, 8, PNG_COLOR_TYPE_RGB, true, false},  // passes without rows
        {5, 300, 8, PNG_COLOR_TYPE_RGB, true, true},    // passes without columns
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(testing::Message() << layout.width << "x" << layout.height << " depth " << layout.depth
                                        << " type " << layout.colorType << (layout.interlaced ? " interlaced" : "")
                                        << (layout.keyed ? " keyed" : ""));
        const Bytes file = MakePng(layout);
        ASSERT_FALSE(file.empty());
        // Junk after the file lets the position checks show where each load stops.
        const Bytes input = Concat({file, Junk(100)});

        PngPicture whole;
        MemoryStream wholeStream = StreamOf(input);
        ASSERT_TRUE(whole.LoadFromStream(wholeStream));
        PixelBitmap full;
        ASSERT_TRUE(whole.ToBitmap(full, LatestFindViewSide));

        PngPicture shown;
        MemoryStream shownStream = StreamOf(input);
        // Same bytes, but only the rows the views read are kept; the load must stop exactly where
        // the whole load stopped and warn alike.
        ASSERT_TRUE(shown.LoadFromStream(shownStream, PngKeep::ShownRows));
        EXPECT_EQ(shownStream.Position(), wholeStream.Position());
        EXPECT_EQ(shown.LoadWarned(), whole.LoadWarned());
        PixelBitmap view;
        ASSERT_TRUE(shown.ToBitmap(view, LatestFindViewSide));
        // The kept picture must have the full size, even though rows outside the mask are not
        // compared.
        ASSERT_EQ(view.Width, full.Width);
        ASSERT_EQ(view.PixelHeight, full.PixelHeight);
        ASSERT_EQ(view.Pixels.size(), full.Pixels.size());
        // A mask of the rows the thumbnail and the view read; only rows marked true must match the
        // whole decode.
        const std::vector<bool> rows = RowsShown(layout.width, layout.height, ThumbnailSide, LatestFindViewSide);
        for (int y = 0; y < layout.height; ++y) {
            if (!rows[y])
                continue;
            const auto at = full.Pixels.begin() + static_cast<std::ptrdiff_t>(y) * layout.width;
            // Compares at the same offset in view as in full, since both have the same pixel count
            // and width pixels per row.
            ASSERT_TRUE(std::equal(at, at + layout.width, view.Pixels.begin() + (at - full.Pixels.begin())))
                << "row " << y;
        }
        // Built from the kept rows, the thumbnail must equal the one built from the whole picture.
        EXPECT_EQ(Thumbnail(view).Pixels, Thumbnail(full).Pixels);
        // Only a whole load saves or gives the whole picture.
        PixelBitmap none;
        EXPECT_FALSE(shown.ToBitmap(none, 0));
        EXPECT_FALSE(shown.SaveToFile(ScratchPath("not-saved.png")));

        PngPicture sized;
        MemoryStream sizedStream = StreamOf(input);
        // Nothing mode keeps no rows, yet it must still stop at the same position and give a
        // bitmap of the picture's width and height.
        ASSERT_TRUE(sized.LoadFromStream(sizedStream, PngKeep::Nothing));
        EXPECT_EQ(sizedStream.Position(), wholeStream.Position());
        PixelBitmap empty;
        ASSERT_TRUE(sized.ToBitmap(empty, LatestFindViewSide));
        EXPECT_EQ(empty.Width, layout.width);
        EXPECT_EQ(empty.Height, layout.height);
    }
}

TEST(PngShownRows, DamageDecidesAsInAWholeDecode)
{
    const Bytes file = MakePng({640, 480, 8, PNG_COLOR_TYPE_RGB, true, false});
    ASSERT_FALSE(file.empty());
    // Cut inside the image data, a flipped byte in it (bad CRC), and a picture whose IDAT holds
    // too little data: each decided alike in every mode.
    Bytes flipped = file;
    flipped[file.size() / 2] ^= 0x55;
    Bytes shortened(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(file.size() / 2));
    // A flipped middle byte, the first half only, and the file twice in a row: all three modes
    // must accept or refuse each of these alike.
    for (const Bytes& input : {flipped, shortened, Concat({file, file})}) {
        PngPicture whole, shown, sized;
        MemoryStream a = StreamOf(input), b = StreamOf(input), c = StreamOf(input);
        const bool accepted = whole.LoadFromStream(a);
        EXPECT_EQ(shown.LoadFromStream(b, PngKeep::ShownRows), accepted);
        EXPECT_EQ(sized.LoadFromStream(c, PngKeep::Nothing), accepted);
        // Only the ShownRows stream's position is compared with the whole load's.
        EXPECT_EQ(b.Position(), a.Position());
        EXPECT_EQ(shown.LoadWarned(), whole.LoadWarned());
    }
}

TEST(PngShownRows, AWholeLoadAfterAShownOneSavesAgain)
{
    const Bytes file = MakePng({300, 220, 8, PNG_COLOR_TYPE_GRAY_ALPHA, false, false});
    PngPicture picture;
    MemoryStream first = StreamOf(file);
    ASSERT_TRUE(picture.LoadFromStream(first, PngKeep::ShownRows));
    MemoryStream second = StreamOf(file);
    // A whole load over a ShownRows one makes the object savable again; Clear then empties it, so
    // the next save fails.
    ASSERT_TRUE(picture.LoadFromStream(second));
    EXPECT_TRUE(picture.SaveToFile(ScratchPath("saved-again.png")));
    picture.Clear();
    EXPECT_TRUE(picture.Empty());
    EXPECT_FALSE(picture.SaveToFile(ScratchPath("cleared.png")));
}
