/*
 * Checks PngPicture's loading, conversion to a bitmap and saving against independently decoded
 * pictures and against files written here through libpng. Each test loads bytes from a
 * MemoryStream, converts them with ToBitmap and, where saving is tested, reloads what SaveToFile
 * wrote and compares the pixels. Damaged, truncated and oversized inputs must fail the load and
 * leave the object empty, so that ToBitmap and SaveToFile fail as well. The last test loads a
 * white picture into one object before the real one, then checks that its save matches a fresh
 * object's save byte for byte.
 */
#include "Pictures.h"

#include "imaging/PngPicture.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstring>

namespace {

// Reports only whether the load succeeded; tests that check where the stream stopped build their
// own stream.
bool Load(PngPicture& picture, const Bytes& bytes)
{
    MemoryStream stream = StreamOf(bytes);
    return picture.LoadFromStream(stream);
}

PixelBitmap Bitmap(const PngPicture& picture)
{
    PixelBitmap bitmap;
    EXPECT_TRUE(picture.ToBitmap(bitmap));
    return bitmap;
}

// Builds the 13 IHDR data bytes in PNG order: width and height big-endian, then bit depth and
// colour type, then the compression, filter and interlace methods. All three are 0 here, so every
// picture built this way is non-interlaced.
Bytes Ihdr(std::uint32_t width, std::uint32_t height, std::uint8_t depth, std::uint8_t colorType)
{
    return PngChunk("IHDR", {std::uint8_t(width >> 24), std::uint8_t(width >> 16), std::uint8_t(width >> 8),
                          std::uint8_t(width), std::uint8_t(height >> 24), std::uint8_t(height >> 16),
                          std::uint8_t(height >> 8), std::uint8_t(height), depth, colorType, 0, 0, 0});
}

const Bytes Signature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// An Adam7-interlaced picture written by libpng: Pillow cannot write one.
struct InterlacedPng {
    // Neither 33 nor 19 is a multiple of 8, so the Adam7 passes end in partial 8 by 8 blocks.
    int width = 33, height = 19;
    Bytes file;
    std::vector<std::uint32_t> pixels;  // as expected on white

    static void Append(png_structp png, png_bytep data, size_t length)
    {
        auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
        out->insert(out->end(), data, data + length);
    }

    InterlacedPng()
    {
        Bytes rows(static_cast<std::size_t>(width) * height * 4);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                std::uint8_t* p = &rows[(y * width + x) * 4];
                p[0] = std::uint8_t(x * 7);
                p[1] = std::uint8_t(y * 13);
                p[2] = std::uint8_t(x * y);
                p[3] = 255;
                // Every pixel is opaque, so blending on white changes nothing; for example x=2,
                // y=3 gives 14, 39, 6 and the expected value 0xFF0E2706.
                pixels.push_back(0xFF000000u | (p[0] << 16) | (p[1] << 8) | p[2]);
            }
        std::vector<png_bytep> pointers;
        for (int y = 0; y < height; ++y)
            pointers.push_back(&rows[static_cast<std::size_t>(y) * width * 4]);
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        Write(png, info, pointers.data());
        png_destroy_write_struct(&png, &info);
    }
    void Write(png_structp png, png_infop info, png_bytepp rows)
    {
        // libpng jumps back here on an error, and Write returns with whatever bytes were already
        // appended, so the constructor still reaches png_destroy_write_struct.
        if (setjmp(png_jmpbuf(png)))
            return;
        png_set_write_fn(png, &file, Append, nullptr);
        png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_ADAM7,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        png_write_image(png, rows);
        png_write_end(png, nullptr);
    }
};

TEST(PngPicture, DecodesLikeAnIndependentDecoderAndStopsAfterIend)
{
    struct Case {
        const char* name;
        int tolerance;  // alpha blending may round differently
    };
    for (const Case& c : {Case{"png_rgb.png", 0}, Case{"png_palette.png", 0}, Case{"png_grey.png", 0},
                          Case{"png_grey1.png", 0}, Case{"png_rgba.png", 1}}) {
        SCOPED_TRACE(c.name);
        const Bytes png = PictureBytes(c.name);
        MemoryStream stream = StreamOf(Concat({png, Junk(1000)}));
        PngPicture picture;
        ASSERT_TRUE(picture.LoadFromStream(stream));
        // The load must stop just past IEND, leaving the 1000 junk bytes after it unread.
        EXPECT_EQ(stream.Position(), png.size());
        EXPECT_EQ(picture.Width(), 90);
        EXPECT_EQ(picture.Height(), 70);
        const PixelBitmap bitmap = Bitmap(picture);
        EXPECT_EQ(bitmap.PixelWidth, 90);
        EXPECT_LE(MaxChannelDifference(bitmap.Pixels, ReferencePixels(c.name)), c.tolerance);
    }
}

TEST(PngPicture, SixteenBitGreyShowsItsHighByte)
{
    PngPicture picture;
    ASSERT_TRUE(Load(picture, PictureBytes("png_grey16.png")));
    const PixelBitmap bitmap = Bitmap(picture);
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 90; ++x) {
            // The stored 16-bit sample is (700x + 300y) mod 65536, and only its high byte is
            // shown; for example x=1, y=1 gives 1000 >> 8 = 3, so 0xFF030303.
            const std::uint32_t grey = ((x * 700 + y * 300) % 65536) >> 8;
            ASSERT_EQ(bitmap.Pixels[y * 90 + x], 0xFF000000u | grey << 16 | grey << 8 | grey) << x << "," << y;
        }
}

TEST(PngPicture, DecodesAnInterlacedPicture)
{
    const InterlacedPng interlaced;
    ASSERT_FALSE(interlaced.file.empty());
    PngPicture picture;
    ASSERT_TRUE(Load(picture, interlaced.file));
    EXPECT_EQ(Bitmap(picture).Pixels, interlaced.pixels);
}

TEST(PngPicture, SaveKeepsPixelsAlphaAndDepth)
{
    const InterlacedPng interlaced;
    const std::string path = ScratchPath("saved.png");
    for (const char* name : {"png_rgb.png", "png_palette.png", "png_grey.png", "png_grey1.png", "png_rgba.png",
                             "png_grey16.png", "interlaced"}) {
        SCOPED_TRACE(name);
        const Bytes original = std::string(name) == "interlaced" ? interlaced.file : PictureBytes(name);
        PngPicture picture;
        ASSERT_TRUE(Load(picture, original));
        ASSERT_TRUE(picture.SaveToFile(path));
        const Bytes saved = ReadFileBytes(path);
        // 8 signature bytes plus the 25-byte IHDR chunk (length, type, 13 data bytes, CRC) make
        // 33. IHDR's data therefore starts at 16, and bytes 24 and 25 are its bit depth and colour
        // type.
        ASSERT_GT(saved.size(), 33u);
        EXPECT_EQ(saved[24], original[24]) << "bit depth";
        EXPECT_EQ(saved[25], original[25]) << "colour type";
        PngPicture again;
        ASSERT_TRUE(Load(again, saved));
        // The reloaded save must give the same pixels as the object it was saved from.
        EXPECT_EQ(Bitmap(again).Pixels, Bitmap(picture).Pixels);
    }
}

TEST(PngPicture, RejectsIncompleteOrDamagedPictures)
{
    const Bytes png = PictureBytes("png_rgb.png");
    const std::size_t idat = PngChunkAt(png, "IDAT");
    const std::size_t iend = PngChunkAt(png, "IEND");
    ASSERT_TRUE(idat && iend);
    Bytes badCrc = png;
    badCrc[iend - 1] ^= 0x55;  // the CRC of the chunk before IEND
    Bytes badData = png;
    badData[idat + 20] ^= 0x55;
    // Ends just before the IEND chunk, so the image data is complete but the file is never closed.
    Bytes noIend(png.begin(), png.begin() + static_cast<long>(iend));
    Bytes badSignature = png;
    badSignature[0] = 0x88;  // not tested by the scan, but a PNG decoder will not take it

    // "zero-size picture" has width 0; "no image data" has a valid 10 by 10 IHDR but no IDAT;
    // "header, then junk" keeps the 33 bytes of signature and IHDR.
    const std::pair<const char*, Bytes> cases[] = {
        {"empty", {}},
        {"junk", Junk(4096)},
        {"cut inside IDAT", Bytes(png.begin(), png.begin() + static_cast<long>(idat + 30))},
        {"cut inside IEND", Bytes(png.begin(), png.end() - 2)},
        {"no IEND", noIend},
        {"no IEND, zeros after", Concat({noIend, Bytes(512, 0)})},
        {"no IEND, junk after", Concat({noIend, Junk(512)})},
        {"bad CRC", badCrc},
        {"damaged image data", badData},
        {"bad signature", badSignature},
        {"header, then junk", Concat({Bytes(png.begin(), png.begin() + 33), Junk(4096)})},
        {"zero-size picture", Concat({Signature, Ihdr(0, 10, 8, 2), PngChunk("IEND", {})})},
        {"no image data", Concat({Signature, Ihdr(10, 10, 8, 2), PngChunk("IEND", {})})},
    };
    // A refused load must leave nothing behind: the object is empty, and neither conversion nor
    // saving succeeds.
    for (const auto& [what, bytes] : cases) {
        PngPicture picture;
        EXPECT_FALSE(Load(picture, bytes)) << what;
        EXPECT_TRUE(picture.Empty()) << what;
        PixelBitmap bitmap;
        EXPECT_FALSE(picture.ToBitmap(bitmap)) << what;
        EXPECT_FALSE(picture.SaveToFile(ScratchPath("rejected.png"))) << what;
    }
}

// A few bytes can claim a picture of 16 gigabytes; the decoder must refuse before allocating.
TEST(PngPicture, HugeHeaderIsRefused)
{
    const Bytes png = PictureBytes("png_rgb.png");
    const std::size_t idat = PngChunkAt(png, "IDAT");
    // Everything from the real IDAT on, which is data for a 90 by 70 picture, so the input stays
    // as small as the real file whatever the header claims.
    const Bytes rest(png.begin() + static_cast<long>(idat), png.end());
    // Depth 16 with colour type 6 is RGBA at 8 bytes a pixel. 65535 x 65535 is about 4.3 billion
    // pixels, 1 x 0x7FFFFFFF is over two billion rows, and 20000 x 20000 is 400 million pixels, or
    // 3.2 GB of samples.
    for (auto [width, height] : {std::pair{65535u, 65535u}, std::pair{1u, 0x7FFFFFFFu}, std::pair{20000u, 20000u}}) {
        PngPicture picture;
        EXPECT_FALSE(Load(picture, Concat({Signature, Ihdr(width, height, 16, 6), rest}))) << width << "x" << height;
    }
}

}  // namespace

namespace {

void AppendToBytes(png_structp png, png_bytep data, size_t length)
{
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Returns false if libpng jumps back on an error, so WhitePng returns an empty vector.
bool WriteWhite(png_structp png, png_infop info, Bytes* out, int side, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, out, AppendToBytes, nullptr);
    png_set_IHDR(png, info, side, side, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

// A side x side picture whose every stored byte is 0xFF.
Bytes WhitePng(int side)
{
    // 8-bit RGB takes 3 bytes per pixel: a side of 200 gives 120000 bytes, all 0xFF.
    Bytes pixels(static_cast<std::size_t>(side) * side * 3, 0xFF);
    std::vector<png_bytep> rows;
    for (int y = 0; y < side; ++y)
        rows.push_back(&pixels[static_cast<std::size_t>(y) * side * 3]);
    Bytes file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    const bool written = WriteWhite(png, info, &file, side, rows.data());
    png_destroy_write_struct(&png, &info);
    return written ? file : Bytes{};
}

// The rows of a packed picture end in bits no pixel uses; the memory a white picture left there
// must not reach the file, so a save writes the same bytes whatever the object decoded before.
TEST(PngPicture, AReusedObjectSavesTheBytesOfAFreshOne)
{
    // 200 exceeds the 90 by 70 size of the pictures tested, so the white load covers at least the
    // area that a later decode of them fills.
    const Bytes white = WhitePng(200);
    ASSERT_FALSE(white.empty());
    const std::string fresh = ScratchPath("fresh.png");
    const std::string reused = ScratchPath("reused.png");
    for (const char* name : {"png_grey1.png", "png_palette.png", "png_rgba.png"}) {
        SCOPED_TRACE(name);
        PngPicture first;
        ASSERT_TRUE(Load(first, PictureBytes(name)));
        ASSERT_TRUE(first.SaveToFile(fresh));
        PngPicture picture;
        ASSERT_TRUE(Load(picture, white));
        // Same object: the white picture is loaded first, then the test picture over it.
        ASSERT_TRUE(Load(picture, PictureBytes(name)));
        ASSERT_TRUE(picture.SaveToFile(reused));
        EXPECT_EQ(ReadFileBytes(reused), ReadFileBytes(fresh));
    }
}

}  // namespace
