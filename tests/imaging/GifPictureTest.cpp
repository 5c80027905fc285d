#include "Pictures.h"

#include "imaging/GifPicture.h"
#include "imaging/ShownRows.h"
#include "imaging/ViewFit.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// giflib's own whole-file reader, as a second opinion on what a saved file holds.
struct Slurped {
    struct Close {
        void operator()(GifFileType* gif) const
        {
            int error = 0;
            DGifCloseFile(gif, &error);
        }
    };
    std::unique_ptr<GifFileType, Close> gif;

    explicit Slurped(const std::string& path)
    {
        int error = 0;
        gif.reset(DGifOpenFileName(path.c_str(), &error));
        if (!gif || DGifSlurp(gif.get()) != GIF_OK)
            ADD_FAILURE() << "giflib cannot read " << path;
    }
    std::vector<std::uint8_t> Raster(int frame) const
    {
        const SavedImage& image = gif->SavedImages[frame];
        return {image.RasterBits, image.RasterBits + image.ImageDesc.Width * image.ImageDesc.Height};
    }
    std::vector<std::pair<int, Bytes>> Extensions(int frame) const
    {
        const SavedImage& image = gif->SavedImages[frame];
        std::vector<std::pair<int, Bytes>> all;
        for (int i = 0; i < image.ExtensionBlockCount; ++i) {
            const ExtensionBlock& block = image.ExtensionBlocks[i];
            all.emplace_back(block.Function, Bytes(block.Bytes, block.Bytes + block.ByteCount));
        }
        return all;
    }
};

bool Load(GifPicture& picture, const Bytes& bytes)
{
    MemoryStream stream = StreamOf(bytes);
    return picture.LoadFromStream(stream);
}

TEST(GifPicture, DecodesLikeAnIndependentDecoderAndStopsAtTheTrailer)
{
    struct Case {
        const char* name;
        int width, height;
    };
    const Case cases[] = {
        {"gif87a.gif", 120, 90},    {"gif89a_interlaced.gif", 120, 90}, {"gif87a_small.gif", 20, 10},
        {"animated.gif", 64, 48},   {"gif89a_transparent.gif", 120, 90}, {"local_table_only.gif", 120, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes gif = PictureBytes(c.name);
        const Bytes run = Concat({gif, Junk(2000)});
        MemoryStream stream = StreamOf(run);
        GifPicture picture;
        ASSERT_TRUE(picture.LoadFromStream(stream));
        EXPECT_EQ(stream.Position(), gif.size());
        EXPECT_EQ(picture.Width(), c.width);
        EXPECT_EQ(picture.Height(), c.height);
        PixelBitmap bitmap;
        ASSERT_TRUE(picture.ToBitmap(bitmap));
        EXPECT_EQ(bitmap.PixelWidth, c.width);
        EXPECT_EQ(bitmap.Pixels, ReferencePixels(c.name));
    }
}

TEST(GifPicture, SaveWritesEveryFrameAndExtensionAgain)
{
    for (const char* name : {"animated.gif", "gif89a_interlaced.gif", "gif87a.gif", "gif89a_transparent.gif"}) {
        SCOPED_TRACE(name);
        GifPicture picture;
        ASSERT_TRUE(Load(picture, PictureBytes(name)));
        const std::string path = ScratchPath("saved.gif");
        ASSERT_TRUE(picture.SaveToFile(path));

        const Slurped original(PicturePath(name)), saved(path);
        ASSERT_TRUE(original.gif && saved.gif);
        ASSERT_EQ(saved.gif->ImageCount, original.gif->ImageCount);
        EXPECT_EQ(std::string(DGifGetGifVersion(saved.gif.get())), DGifGetGifVersion(original.gif.get()));
        for (int frame = 0; frame < original.gif->ImageCount; ++frame) {
            EXPECT_EQ(saved.Raster(frame), original.Raster(frame)) << "frame " << frame;
            EXPECT_EQ(saved.Extensions(frame), original.Extensions(frame)) << "frame " << frame;
            EXPECT_EQ(saved.gif->SavedImages[frame].ImageDesc.Interlace,
                      original.gif->SavedImages[frame].ImageDesc.Interlace);
        }

        GifPicture again;
        ASSERT_TRUE(Load(again, ReadFileBytes(path)));
        PixelBitmap bitmap;
        ASSERT_TRUE(again.ToBitmap(bitmap));
        EXPECT_EQ(bitmap.Pixels, ReferencePixels(name));
    }
}

TEST(GifPicture, PackGivesALoneFrameItsTableAsTheGlobalOne)
{
    GifPicture picture;
    ASSERT_TRUE(Load(picture, PictureBytes("local_table_only.gif")));
    picture.Pack();
    const std::string path = ScratchPath("packed.gif");
    ASSERT_TRUE(picture.SaveToFile(path));
    const Bytes saved = ReadFileBytes(path);
    ASSERT_GT(saved.size(), 13u);
    EXPECT_TRUE(saved[10] & 0x80);  // global colour table present

    const Slurped packed(path);
    ASSERT_TRUE(packed.gif);
    EXPECT_EQ(packed.gif->SavedImages[0].ImageDesc.ColorMap, nullptr);
    GifPicture again;
    ASSERT_TRUE(Load(again, saved));
    PixelBitmap bitmap;
    ASSERT_TRUE(again.ToBitmap(bitmap));
    EXPECT_EQ(bitmap.Pixels, ReferencePixels("local_table_only.gif"));

    // Several frames: Pack leaves their tables where they are.
    GifPicture animated;
    ASSERT_TRUE(Load(animated, PictureBytes("animated.gif")));
    animated.Pack();
    ASSERT_TRUE(animated.SaveToFile(path));
    EXPECT_EQ(Slurped(path).Raster(2), Slurped(PicturePath("animated.gif")).Raster(2));
}

// A GIF of 4x1 pixels whose LZW data (8-bit codes) hold indices 0, 1, 5 and 200 while its one
// frame has a local table of two colours: the indices past it show black.
Bytes IndicesPastTheTable()
{
    Bytes gif = {'G', 'I', 'F', '8', '7', 'a', 4, 0, 1, 0, 0x00, 0, 0,  // no global table
                 0x2C, 0, 0, 0, 0, 4, 0, 1, 0, 0x80,                   // local table of 2
                 0xFF, 0, 0, 0, 0, 0xFF,                               // red, blue
                 8};                                                   // LZW minimum code size
    Bytes data;
    unsigned bits = 0, count = 0;
    for (unsigned code : {256u, 0u, 1u, 5u, 200u, 257u}) {  // clear, four pixels, end; 9 bits each
        bits |= code << count;
        for (count += 9; count >= 8; count -= 8, bits >>= 8)
            data.push_back(static_cast<std::uint8_t>(bits));
    }
    if (count > 0)
        data.push_back(static_cast<std::uint8_t>(bits));
    gif.push_back(static_cast<std::uint8_t>(data.size()));
    gif.insert(gif.end(), data.begin(), data.end());
    gif.insert(gif.end(), {0, 0x3B});
    return gif;
}

// giflib's encoder keeps only as many bits of a pixel as the table has; the saved file must
// still show what was decoded, with the frame's own table (no Pack) and as the global one.
TEST(GifPicture, SaveKeepsIndicesPastTheColourTable)
{
    const std::vector<std::uint32_t> shown = {0xFFFF0000u, 0xFF0000FFu, 0xFF000000u, 0xFF000000u};
    for (const bool pack : {false, true}) {
        SCOPED_TRACE(pack ? "packed" : "not packed");
        GifPicture picture;
        ASSERT_TRUE(Load(picture, IndicesPastTheTable()));
        PixelBitmap bitmap;
        ASSERT_TRUE(picture.ToBitmap(bitmap));
        ASSERT_EQ(bitmap.Pixels, shown);
        if (pack)
            picture.Pack();
        const std::string path = ScratchPath("past_table.gif");
        ASSERT_TRUE(picture.SaveToFile(path));
        GifPicture again;
        ASSERT_TRUE(Load(again, ReadFileBytes(path)));
        ASSERT_TRUE(again.ToBitmap(bitmap));
        EXPECT_EQ(bitmap.Pixels, shown);
    }
}

// Every frame must be complete up to the trailer; browsers show partial GIFs, a find may not.
TEST(GifPicture, RejectsIncompleteOrDamagedPictures)
{
    const Bytes gif = PictureBytes("animated.gif");
    const Bytes still = PictureBytes("gif87a.gif");
    Bytes noTrailer(gif.begin(), gif.end() - 1);
    Bytes zeroScreen = still;
    zeroScreen[6] = zeroScreen[7] = 0;  // logical screen width 0
    Bytes zeroFrame = still;
    const std::size_t descriptor = 13 + (3 << ((still[10] & 7) + 1));
    ASSERT_EQ(still[descriptor], 0x2C);
    zeroFrame[descriptor + 5] = zeroFrame[descriptor + 6] = 0;  // frame width 0

    const std::pair<const char*, Bytes> cases[] = {
        {"empty", {}},
        {"junk", Junk(4096)},
        {"no trailer", noTrailer},
        {"no trailer, zeros after", Concat({noTrailer, Bytes(512, 0)})},
        {"cut inside the last frame", Bytes(gif.begin(), gif.end() - 40)},
        {"cut inside the first frame", Bytes(gif.begin(), gif.begin() + static_cast<long>(gif.size() / 4))},
        {"header and colour table, then junk", Concat({Bytes(still.begin(), still.begin() + static_cast<long>(descriptor)), Junk(4096)})},
        {"frame data replaced by junk", Concat({Bytes(still.begin(), still.begin() + static_cast<long>(descriptor) + 10), Junk(4096)})},
        {"zero-size screen", zeroScreen},
        {"zero-size frame", zeroFrame},
        {"header only", Bytes(still.begin(), still.begin() + 13)},
    };
    for (const auto& [what, bytes] : cases) {
        GifPicture picture;
        EXPECT_FALSE(Load(picture, bytes)) << what;
        EXPECT_TRUE(picture.Empty()) << what;
        PixelBitmap bitmap;
        EXPECT_FALSE(picture.ToBitmap(bitmap)) << what;
        EXPECT_FALSE(picture.SaveToFile(ScratchPath("rejected.gif"))) << what;
    }
}

TEST(GifPicture, TransparentPixelsShowWhite)
{
    GifPicture picture;
    ASSERT_TRUE(Load(picture, PictureBytes("gif89a_transparent.gif")));
    PixelBitmap bitmap;
    ASSERT_TRUE(picture.ToBitmap(bitmap));
    const Slurped file(PicturePath("gif89a_transparent.gif"));
    const auto raster = file.Raster(0);
    const auto opaque = ReferencePixels("gif87a.gif");  // the same picture without transparency
    std::size_t white = 0;
    for (std::size_t i = 0; i < raster.size(); ++i) {
        if (raster[i] == 0) {
            ++white;
            ASSERT_EQ(bitmap.Pixels[i], 0xFFFFFFFFu);
        } else {
            ASSERT_EQ(bitmap.Pixels[i], opaque[i]);
        }
    }
    EXPECT_GT(white, 0u);
}

}  // namespace

namespace {

int AppendGifBytes(GifFileType* gif, const GifByteType* data, int length)
{
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

// A side x side picture of one colour, as giflib's encoder packs it: about as few bytes per pixel
// as LZW gets.
Bytes SolidGif(int side)
{
    Bytes file;
    int error = 0;
    GifFileType* gif = EGifOpen(&file, AppendGifBytes, &error);
    GifColorType colors[2] = {{0, 0, 0}, {255, 255, 255}};
    ColorMapObject* map = GifMakeMapObject(2, colors);
    EGifPutScreenDesc(gif, side, side, 1, 0, map);
    EGifPutImageDesc(gif, 0, 0, side, side, false, nullptr);
    std::vector<GifPixelType> row(static_cast<std::size_t>(side), 1);
    for (int y = 0; y < side; ++y)
        EGifPutLine(gif, row.data(), side);
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return file;
}

}  // namespace

// A frame needs LZW data for every pixel, and no bit of it stands for more than 4096 / 12 pixels:
// a frame larger than the rest of the stream could describe is turned away before its raster is
// allocated or a row decoded. The most tightly packed real pictures still load.
TEST(GifPicture, FrameLargerThanItsDataIsTurnedAwayUndecoded)
{
    // Screen and frame of 8000 x 8000 with a two-colour table, then ten bytes of LZW data.
    Bytes huge = {'G', 'I', 'F', '8', '9', 'a', 0x40, 0x1F, 0x40, 0x1F, 0x80, 0, 0, 0, 0, 0, 255, 255, 255};
    const std::size_t descriptor = huge.size();
    huge.insert(huge.end(), {0x2C, 0, 0, 0, 0, 0x40, 0x1F, 0x40, 0x1F, 0x00, 0x02});
    const std::size_t data = huge.size();
    huge.insert(huge.end(), {10, 0x8C, 0x2D, 0x99, 0x87, 0x2A, 0x1C, 0xDC, 0x33, 0xA0, 0x02, 0, 0x3B});
    ASSERT_EQ(huge[descriptor], 0x2C);
    MemoryStream stream = StreamOf(huge);
    GifPicture picture;
    EXPECT_FALSE(picture.LoadFromStream(stream));
    EXPECT_EQ(stream.Position(), data) << "no LZW data read";

    for (const int side : {64, 1000, 3000}) {
        const Bytes solid = SolidGif(side);
        ASSERT_FALSE(solid.empty());
        GifPicture packed;
        EXPECT_TRUE(Load(packed, solid)) << side << " x " << side << " in " << solid.size() << " bytes";
        EXPECT_EQ(packed.Width(), side);
    }
}

// A screen of width x height around one black pixel at its top left corner (two colours, LZW
// code size 2: a clear code, the pixel, the end code, three bits each).
Bytes OnePixelOnAScreen(int width, int height)
{
    const auto lo = [](int v) { return static_cast<std::uint8_t>(v); };
    const auto hi = [](int v) { return static_cast<std::uint8_t>(v >> 8); };
    return {'G', 'I', 'F', '8', '9', 'a', lo(width), hi(width), lo(height), hi(height), 0x80, 0, 0, 0, 0, 0, 255, 255, 255,
            0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0x00, 0x02, 2, 0x44, 0x01, 0, 0x3B};
}

// A few bytes can claim a screen of 64 Mi pixels: a small view of a screen that is mostly
// background samples it, at a cost that follows the frame, and a long, low one (whose every row
// the views read) more coarsely; a screen of up to a megapixel, or one its frame covers, is drawn
// in full as always, as is a tall, narrow one in the rows the views read.
TEST(GifPicture, ScreenMostlyBackgroundIsSampledForASmallView)
{
    struct Case {
        int width, height;
        int minimumSide;
        int pixelWidth, pixelHeight;
    };
    const Case cases[] = {{8192, 8192, 100, 102, 102},     {8192, 8192, 1000, 1024, 1024},
                          {1024, 1024, 100, 1024, 1024},   {1500, 1500, 0, 1500, 1500},
                          {65535, 100, 100, 21845, 34},    {65535, 1024, 100, 6554, 103},
                          {100, 65535, 100, 100, 65535},   {65535, 16, 100, 65535, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " for a view of " +
                     std::to_string(c.minimumSide));
        GifPicture picture;
        ASSERT_TRUE(Load(picture, OnePixelOnAScreen(c.width, c.height)));
        PixelBitmap bitmap;
        ASSERT_TRUE(picture.ToBitmap(bitmap, c.minimumSide));
        EXPECT_EQ(bitmap.Width, c.width);
        EXPECT_EQ(bitmap.Height, c.height);
        EXPECT_EQ(bitmap.PixelWidth, c.pixelWidth);
        EXPECT_EQ(bitmap.PixelHeight, c.pixelHeight);
        ASSERT_EQ(bitmap.Pixels.size(), std::size_t(c.pixelWidth) * std::size_t(c.pixelHeight));
        if (c.minimumSide > 0 && c.pixelWidth == c.width) {
            // Kept at full size for a small view: drawn only in the rows the views read.
            const std::vector<bool> shown = RowsShown(c.width, c.height, ThumbnailSide, LatestFindViewSide);
            for (int y = 0; y < c.height; ++y) {
                const auto row = bitmap.Pixels.begin() + std::ptrdiff_t{y} * c.width;
                const std::uint32_t rest = shown[y] ? 0xFFFFFFFFu : 0u;
                if (y == 0 && shown[y])
                    EXPECT_EQ(row[0], 0xFF000000u);
                ASSERT_EQ(std::count(row + (y == 0 && shown[y] ? 1 : 0), row + c.width, rest),
                          c.width - (y == 0 && shown[y] ? 1 : 0))
                    << "row " << y;
            }
            continue;
        }
        EXPECT_EQ(bitmap.Pixels[0], 0xFF000000u);
        EXPECT_EQ(std::count(bitmap.Pixels.begin(), bitmap.Pixels.end(), 0xFFFFFFFFu),
                  static_cast<std::ptrdiff_t>(bitmap.Pixels.size()) - 1);
    }

    // A frame that covers its screen is drawn in full however large: its data paid for it.
    GifPicture covered;
    ASSERT_TRUE(Load(covered, SolidGif(3000)));
    PixelBitmap bitmap;
    ASSERT_TRUE(covered.ToBitmap(bitmap, 100));
    EXPECT_EQ(bitmap.PixelWidth, 3000);
}
