// The framing tests made before decoding: they must turn away cut-off and broken pictures, and
// never a picture the decoder would take (a bad CRC of an ancillary PNG chunk, junk after the end).
#include "Pictures.h"

#include "imaging/GifPicture.h"
#include "imaging/PictureStructure.h"
#include "imaging/PngPicture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

namespace {

// The picture with extra inserted before the chunk at the given offset.
Bytes InsertAt(const Bytes& picture, std::size_t at, const Bytes& extra)
{
    Bytes out(picture.begin(), picture.begin() + static_cast<long>(at));
    out.insert(out.end(), extra.begin(), extra.end());
    out.insert(out.end(), picture.begin() + static_cast<long>(at), picture.end());
    return out;
}

Bytes Changed(Bytes bytes, std::size_t at, std::uint8_t value)
{
    bytes[at] = value;
    return bytes;
}

struct Case {
    const char* what;
    Bytes bytes;
    bool framed;  // the framing test passes
    bool loads;   // the picture class loads it
};

template <typename Picture>
void Check(const Case& c, bool (*framing)(std::span<const std::uint8_t>))
{
    EXPECT_EQ(framing(c.bytes), c.framed) << c.what;
    MemoryStream stream = StreamOf(c.bytes);
    Picture picture;
    EXPECT_EQ(picture.LoadFromStream(stream), c.loads) << c.what;
    if (!c.framed) {
        EXPECT_EQ(stream.Position(), 0u) << c.what << ": turned away before decoding";
    }
}

TEST(PictureStructure, PngChunksUpToIend)
{
    const Bytes png = PictureBytes("png_rgb.png");
    const std::size_t idat = PngChunkAt(png, "IDAT");
    const std::size_t iend = PngChunkAt(png, "IEND");
    ASSERT_TRUE(idat && iend);
    const std::string comment("Comment\0made for Quillory", 25);
    const Bytes text = PngChunk("tEXt", Bytes(comment.begin(), comment.end()));
    Bytes badTextCrc = text;
    badTextCrc.back() ^= 0x01;
    const Bytes unknown = PngChunk("quIl", Bytes{1, 2, 3});

    const Case cases[] = {
        {"whole", png, true, true},
        {"junk after IEND", Concat({png, Junk(900)}), true, true},
        {"a text chunk", InsertAt(png, idat, text), true, true},
        // libpng only warns about an ancillary chunk's CRC and drops the chunk.
        {"bad CRC of a text chunk", InsertAt(png, idat, badTextCrc), true, true},
        // libpng skips an unknown ancillary chunk even before IHDR; a known one there fails it.
        {"an unknown chunk before IHDR", InsertAt(png, 8, unknown), true, true},
        {"a text chunk before IHDR", InsertAt(png, 8, text), true, false},
        {"empty", {}, false, false},
        {"signature only", Bytes(png.begin(), png.begin() + 8), false, false},
        {"first byte not 89", Changed(png, 0, 0x88), false, false},
        {"cut in IDAT", Bytes(png.begin(), png.begin() + static_cast<long>(idat + 40)), false, false},
        {"cut in IEND's CRC", Bytes(png.begin(), png.end() - 1), false, false},
        {"no IEND, junk after", Concat({Bytes(png.begin(), png.begin() + static_cast<long>(iend)), Junk(4096)}), false, false},
        {"bad IHDR CRC", Changed(png, 8 + 8 + 13, png[8 + 8 + 13] ^ 1), false, false},
        {"bad IDAT data", Changed(png, idat + 9, png[idat + 9] ^ 1), false, false},
        {"bad IEND CRC", Changed(png, png.size() - 1, png.back() ^ 1), false, false},
        {"length of 2^31", Changed(png, idat, 0x80), false, false},
        {"type not a letter", Changed(png, idat + 5, '4'), false, false},
    };
    for (const Case& c : cases)
        Check<PngPicture>(c, PngChunksReachEnd);

    // Every cut-off before IEND's last byte is turned away.
    for (std::size_t cut = 0; cut < png.size(); ++cut)
        ASSERT_FALSE(PngChunksReachEnd(std::span(png).first(cut))) << "cut at " << cut;
}

TEST(PictureStructure, GifBlocksUpToTheTrailer)
{
    const Bytes gif = PictureBytes("gif87a_small.gif");
    const Bytes animated = PictureBytes("animated.gif");
    ASSERT_EQ(gif.back(), 0x3B);
    // gif87a_small has a global table (flags at 10) and its one image right after it.
    const std::size_t image = 13 + (std::size_t{3} << ((gif[10] & 7) + 1));
    ASSERT_EQ(gif[image], 0x2C);
    ASSERT_EQ(gif[image + 9] & 0x80, 0);  // no local table: the LZW code size follows the descriptor
    const Bytes comment = {0x21, 0xFE, 3, 'a', 'b', 'c', 0};

    const Case cases[] = {
        {"whole", gif, true, true},
        {"animated, with extensions", animated, true, true},
        {"junk after the trailer", Concat({gif, Junk(700)}), true, true},
        {"a comment before the image", InsertAt(gif, image, comment), true, true},
        {"empty", {}, false, false},
        {"no trailer", Bytes(gif.begin(), gif.end() - 1), false, false},
        {"no trailer, junk after", Concat({Bytes(gif.begin(), gif.end() - 1), Junk(700)}), false, false},
        {"trailer before any image", Concat({Bytes(gif.begin(), gif.begin() + static_cast<long>(image)), {0x3B}}), false, false},
        {"unknown record", Changed(gif, image, 0x2D), false, false},
        {"global table flag without its table", Changed(gif, 10, gif[10] & 0x7F), false, false},
        {"sub-block longer than the rest", Concat({Bytes(gif.begin(), gif.begin() + static_cast<long>(image)), {0x21, 0xFE, 200, 'x', 0, 0x3B}}), false, false},
        {"not GIF", Changed(gif, 2, 'G'), false, false},
        // giflib reads only "GIF" of the signature, and refuses LZW codes of more than 8 bits.
        {"version 12x", Changed(Changed(Changed(gif, 3, '1'), 4, '2'), 5, 'x'), true, true},
        {"LZW code size 9", Changed(gif, image + 10, 9), false, false},
        {"LZW code size 12", Changed(gif, image + 10, 12), false, false},
    };
    for (const Case& c : cases)
        Check<GifPicture>(c, GifBlocksReachTrailer);

    for (std::size_t cut = 0; cut < animated.size(); ++cut)
        ASSERT_FALSE(GifBlocksReachTrailer(std::span(animated).first(cut))) << "cut at " << cut;
}

}  // namespace
