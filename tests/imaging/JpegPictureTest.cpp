#include "Pictures.h"

#include "imaging/JpegPicture.h"

#include <gtest/gtest.h>

#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>

namespace {

JpegPicture Loaded(const Bytes& bytes)
{
    JpegPicture picture;
    MemoryStream stream = StreamOf(bytes);
    EXPECT_TRUE(picture.LoadFromStream(stream));
    return picture;
}

// Pillow decodes with its own build of libjpeg; small differences of the colour conversion are
// expected, CMYK's more (Pillow's conversion ignores the rounding).
TEST(JpegPicture, DecodesLikeAnIndependentDecoder)
{
    struct Case {
        const char* name;
        int width, height, tolerance;
    };
    const Case cases[] = {
        {"jfif_baseline.jpg", 200, 150, 2},  {"jfif_progressive.jpg", 200, 150, 2}, {"exif_baseline.jpg", 200, 150, 2},
        {"jfif_grey.jpg", 200, 150, 2},      {"jfif_cmyk.jpg", 200, 150, 3},        {"jfif_odd.jpg", 37, 23, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = PictureBytes(c.name);
        MemoryStream stream = StreamOf(bytes);
        JpegPicture picture;
        ASSERT_TRUE(picture.LoadFromStream(stream));
        EXPECT_FALSE(picture.Empty());
        EXPECT_EQ(stream.Position(), bytes.size());
        EXPECT_EQ(picture.Width(), c.width);
        EXPECT_EQ(picture.Height(), c.height);

        PixelBitmap bitmap;
        ASSERT_TRUE(picture.ToBitmap(bitmap));
        EXPECT_EQ(bitmap.PixelWidth, c.width);
        EXPECT_EQ(bitmap.PixelHeight, c.height);
        EXPECT_LE(MaxChannelDifference(bitmap.Pixels, ReferencePixels(c.name)), c.tolerance);
    }
}

// What a scan hands over: the picture's start and whatever the run held after it.
TEST(JpegPicture, KeepsEveryByteFromThePositionAndSavesExactlyThem)
{
    const Bytes jpeg = PictureBytes("exif_baseline.jpg");
    const Bytes junk = Junk(300);
    const Bytes run = Concat({junk, jpeg, Junk(5000, 2)});
    MemoryStream stream = StreamOf(run);
    stream.SetPosition(junk.size());

    JpegPicture picture;
    ASSERT_TRUE(picture.LoadFromStream(stream));
    EXPECT_EQ(stream.Position(), run.size());
    const std::string path = ScratchPath("saved.jpg");
    ASSERT_TRUE(picture.SaveToFile(path));
    EXPECT_EQ(ReadFileBytes(path), Bytes(run.begin() + static_cast<long>(junk.size()), run.end()));

    // Saving again replaces the file.
    const Bytes small = PictureBytes("jfif_odd.jpg");
    picture = Loaded(small);
    ASSERT_TRUE(picture.SaveToFile(path));
    EXPECT_EQ(ReadFileBytes(path), small);
}

TEST(JpegPicture, TruncatedPictureStillLoadsAndConverts)
{
    for (const char* name : {"jfif_baseline.jpg", "jfif_progressive.jpg"}) {
        SCOPED_TRACE(name);
        Bytes bytes = PictureBytes(name);
        bytes.resize(bytes.size() * 6 / 10);
        JpegPicture picture = Loaded(bytes);
        PixelBitmap bitmap;
        ASSERT_TRUE(picture.ToBitmap(bitmap));
        ASSERT_EQ(bitmap.PixelWidth * bitmap.PixelHeight, 200 * 150);
        if (std::string(name) == "jfif_baseline.jpg") {
            // The rows that arrived are intact.
            const auto reference = ReferencePixels(name);
            const std::vector<std::uint32_t> top(bitmap.Pixels.begin(), bitmap.Pixels.begin() + 200 * 16);
            EXPECT_LE(MaxChannelDifference(top, {reference.begin(), reference.begin() + 200 * 16}), 2);
        }
    }
}

TEST(JpegPicture, RejectsWhatItCannotParse)
{
    const Bytes jpeg = PictureBytes("jfif_baseline.jpg");
    const Bytes cases[] = {
        {},                                   // nothing at all
        Junk(4096),                           // no JPEG
        Bytes(jpeg.begin(), jpeg.begin() + 100),  // ends inside the header, before any scan
        Concat({Bytes(jpeg.begin(), jpeg.begin() + 20), Junk(4096)}),  // JFIF header, then junk
    };
    for (const Bytes& bytes : cases) {
        JpegPicture picture;
        MemoryStream stream = StreamOf(bytes);
        EXPECT_FALSE(picture.LoadFromStream(stream)) << bytes.size();
        EXPECT_TRUE(picture.Empty());
        PixelBitmap bitmap;
        EXPECT_FALSE(picture.ToBitmap(bitmap));
        EXPECT_FALSE(picture.SaveToFile(ScratchPath("rejected.jpg")));
    }

    // A failed load also empties a picture loaded before.
    JpegPicture picture = Loaded(jpeg);
    MemoryStream junk = StreamOf(Junk(100));
    EXPECT_FALSE(picture.LoadFromStream(junk));
    EXPECT_TRUE(picture.Empty());
}

// Damaged entropy data behind a good header is a warning for libjpeg: the picture still shows.
TEST(JpegPicture, JunkAfterTheFirstScanStartIsOnlyAWarning)
{
    const Bytes jpeg = PictureBytes("jfif_baseline.jpg");
    std::size_t scan = 2;
    while (scan + 1 < jpeg.size() && !(jpeg[scan] == 0xFF && jpeg[scan + 1] == 0xDA))
        ++scan;
    const std::size_t scanHeader = scan + 2 + (jpeg[scan + 2] << 8 | jpeg[scan + 3]);
    JpegPicture picture = Loaded(Concat({Bytes(jpeg.begin(), jpeg.begin() + static_cast<long>(scanHeader)), Junk(3000)}));
    PixelBitmap bitmap;
    EXPECT_TRUE(picture.ToBitmap(bitmap));
}

TEST(JpegPicture, ScaledDecodeKeepsThePictureSizeAndEnoughPixels)
{
    struct Case {
        const char* name;
        int minimumSide, pixelWidth, pixelHeight;
    };
    const Case cases[] = {
        {"jfif_large.jpg", 100, 200, 150},     // 1/8: both sides stay above 100
        {"jfif_large.jpg", 160, 400, 300},     // 1/8 would leave 150 rows
        {"jfif_baseline.jpg", 100, 150, 113},  // 6/8: 5/8 would leave 94 rows
        {"jfif_odd.jpg", 100, 37, 23},         // smaller than wanted: full size
        {"jfif_large.jpg", 0, 1600, 1200},     // no minimum: full size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.minimumSide));
        const JpegPicture picture = Loaded(PictureBytes(c.name));
        PixelBitmap bitmap;
        ASSERT_TRUE(picture.ToBitmap(bitmap, c.minimumSide));
        EXPECT_EQ(bitmap.Width, picture.Width());
        EXPECT_EQ(bitmap.Height, picture.Height());
        EXPECT_EQ(bitmap.PixelWidth, c.pixelWidth);
        EXPECT_EQ(bitmap.PixelHeight, c.pixelHeight);
        EXPECT_EQ(bitmap.Pixels.size(), static_cast<std::size_t>(c.pixelWidth) * c.pixelHeight);
    }
}

// A few header bytes can claim gigapixels; no decode may try to allocate for them.
TEST(JpegPicture, HugeHeaderIsRefusedWhenDecoding)
{
    struct Case {
        const char* name;
        int side;
        const char* why;
    };
    const Case cases[] = {
        {"jfif_baseline.jpg", 60000, "3.6 gigapixels, even 1/8 would be 56 megapixels"},
        {"jfif_progressive.jpg", 60000, "3.6 gigapixels"},
        {"jfif_progressive.jpg", 16000, "256 megapixels whose coefficients need 768 MiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.why);
        Bytes bytes = PictureBytes(c.name);
        std::size_t sof = 2;
        while (!(bytes[sof] == 0xFF && (bytes[sof + 1] == 0xC0 || bytes[sof + 1] == 0xC2)))
            ++sof;
        for (std::size_t at : {sof + 5, sof + 7}) {  // height, width
            bytes[at] = static_cast<std::uint8_t>(c.side >> 8);
            bytes[at + 1] = static_cast<std::uint8_t>(c.side & 0xFF);
        }
        const JpegPicture picture = Loaded(bytes);
        EXPECT_EQ(picture.Width(), c.side);
        PixelBitmap bitmap;
        EXPECT_FALSE(picture.ToBitmap(bitmap));
        EXPECT_FALSE(picture.ToBitmap(bitmap, 100));
        EXPECT_TRUE(bitmap.Pixels.empty());
    }
}

Bytes Segment(std::uint8_t code, const Bytes& payload)
{
    const std::size_t length = payload.size() + 2;
    return Concat({{0xFF, code, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)}, payload});
}

// SOI to the first scan's data of a YCbCr 4:2:0 side x side picture whose Huffman tables give
// every block its cheapest code: one bit for a DC difference of 0, one for end-of-block.
Bytes CheapHeader(int side, bool progressive)
{
    const auto hi = static_cast<std::uint8_t>(side >> 8), lo = static_cast<std::uint8_t>(side);
    Bytes table(1 + 64, 0x01);
    table[0] = 0;
    Bytes huffman = {0x00, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00,
                     0x10, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00};
    const std::uint8_t spectralEnd = progressive ? 0 : 63;
    return Concat({{0xFF, 0xD8},
                   Segment(0xE0, {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0}),
                   Segment(0xDB, table),
                   Segment(progressive ? 0xC2 : 0xC0, {8, hi, lo, hi, lo, 3, 1, 0x22, 0, 2, 0x11, 0, 3, 0x11, 0}),
                   Segment(0xC4, huffman),
                   Segment(0xDA, {3, 1, 0x00, 2, 0x00, 3, 0x00, 0, spectralEnd, 0})});
}

// A few bytes cannot pay for a frame of hundreds of megapixels: every block of a scan costs at
// least a bit. A picture whose end lies in its bytes and whose frame would need more is refused
// without decoding; a cut-off one is decoded as before, grey after its data, unless it is
// progressive (nothing stops early) and its frame lies far past what its bytes could hold.
TEST(JpegPicture, FrameItsBytesCannotHoldCostsNoDecode)
{
    const Bytes data(4, 0x00);
    const Bytes end = {0xFF, 0xD9};
    struct Case {
        const char* what;
        Bytes bytes;
        bool decodes;
    };
    const Case cases[] = {
        {"whole, 16384 square", Concat({CheapHeader(16384, false), data, end}), false},
        {"whole, progressive", Concat({CheapHeader(11584, true), data, end}), false},
        {"cut off, progressive", Concat({CheapHeader(2048, true), data}), true},
        {"cut off, progressive, 11584 square", Concat({CheapHeader(11584, true), data}), false},
        {"cut off, sequential", Concat({CheapHeader(16384, false), data}), true},
        // 16 x 16: six blocks in four bytes pay their way.
        {"whole, small", Concat({CheapHeader(16, false), data, end}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const JpegPicture picture = Loaded(c.bytes);
        PixelBitmap bitmap;
        ASSERT_EQ(picture.ToBitmap(bitmap, 100), c.decodes);
        if (!c.decodes)
            continue;
        EXPECT_EQ(bitmap.PixelWidth, std::max(bitmap.Width / 8, std::min(bitmap.Width, 100)));
        for (const std::uint32_t pixel : bitmap.Pixels)
            ASSERT_EQ(pixel, 0xFF808080u);
    }
}

// libjpeg's plain memory source and loop, nothing skipped: what a truncated photo must look like.
std::vector<std::uint32_t> PlainDecode(const Bytes& bytes, int scale, bool fast)
{
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    errors.emit_message = [](j_common_ptr, int) {};
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), bytes.size());
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_BGRA;
    info.scale_num = static_cast<unsigned>(scale);
    info.scale_denom = 8;
    if (fast) {
        info.dct_method = JDCT_IFAST;
        info.do_fancy_upsampling = FALSE;
        info.do_block_smoothing = FALSE;
    }
    jpeg_start_decompress(&info);
    std::vector<std::uint32_t> pixels(std::size_t{info.output_width} * info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(&pixels[std::size_t{info.output_scanline} * info.output_width]);
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_destroy_decompress(&info);
    return pixels;
}

Bytes EncodeWithRestarts(int width, int height, int sampling, bool progressive = false)
{
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    info.comp_info[0].h_samp_factor = info.comp_info[0].v_samp_factor = sampling;
    info.restart_in_rows = 1;
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = &rgb[std::size_t{info.next_scanline} * width * 3];
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    Bytes bytes(out, out + size);
    jpeg_destroy_compress(&info);
    std::free(out);
    return bytes;
}

// The rows after the end of a truncated photo are filled without decoding them; the result must
// be exactly what libjpeg makes of the whole run.
TEST(JpegPicture, TruncatedPhotoLooksExactlyAsLibjpegDecodesIt)
{
    const std::pair<const char*, Bytes> pictures[] = {
        {"1600x1200 4:2:0", PictureBytes("jfif_large.jpg")},
        {"restarts 4:2:0", EncodeWithRestarts(333, 250, 2)},
        {"restarts 4:4:4", EncodeWithRestarts(333, 250, 1)},
        {"grey", PictureBytes("jfif_grey.jpg")},
    };
    for (const auto& [what, whole] : pictures)
        for (int percent : {10, 20, 57, 99}) {
            SCOPED_TRACE(std::string(what) + " cut at " + std::to_string(percent) + "%");
            const Bytes cut(whole.begin(), whole.begin() + static_cast<long>(whole.size() * percent / 100));
            const JpegPicture picture = Loaded(cut);
            for (int minimumSide : {0, 100}) {
                PixelBitmap bitmap;
                ASSERT_TRUE(picture.ToBitmap(bitmap, minimumSide));
                const int scale = bitmap.PixelWidth * 8 / bitmap.Width;
                EXPECT_EQ(bitmap.Pixels, PlainDecode(cut, scale, minimumSide > 0)) << "minimum side " << minimumSide;
            }
        }
}

// A small view of a progressive picture leaves out the AC scans of components reduced to one pixel
// a block; it must show exactly what libjpeg decodes from every scan, whole or cut off, with
// restart markers or damaged data, and fail where libjpeg fails.
TEST(JpegPicture, ProgressiveViewLooksExactlyAsLibjpegDecodesIt)
{
    const std::pair<const char*, Bytes> pictures[] = {
        {"restarts 4:2:0", EncodeWithRestarts(1000, 800, 2, true)},
        {"restarts 4:4:4", EncodeWithRestarts(900, 850, 1, true)},
        {"baseline 1600x1200 4:2:0", PictureBytes("jfif_large.jpg")},
    };
    for (const auto& [what, whole] : pictures) {
        std::vector<Bytes> variants = {whole};
        for (int percent : {5, 30, 61, 99})
            variants.emplace_back(whole.begin(), whole.begin() + static_cast<long>(whole.size() * percent / 100));
        for (std::size_t at = whole.size() / 7; at < whole.size(); at += whole.size() / 7) {
            Bytes damaged = whole;
            damaged[at] ^= 0x21;
            variants.push_back(damaged);
        }
        for (std::size_t i = 0; i < variants.size(); ++i) {
            SCOPED_TRACE(std::string(what) + " variant " + std::to_string(i));
            const JpegPicture picture = Loaded(variants[i]);
            PixelBitmap bitmap;
            ASSERT_TRUE(picture.ToBitmap(bitmap, 100));
            EXPECT_EQ(bitmap.PixelWidth, (bitmap.Width + 7) / 8);
            EXPECT_EQ(bitmap.Pixels, PlainDecode(variants[i], 1, true));
        }
    }
}

}  // namespace
