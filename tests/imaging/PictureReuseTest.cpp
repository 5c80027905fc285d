// A picture object and a bitmap are reused for every candidate of a scan: what they held before
// must never show through in what they hold now.
#include "Pictures.h"

#include "imaging/GifPicture.h"
#include "imaging/JpegPicture.h"
#include "imaging/PngPicture.h"

#include <gtest/gtest.h>

namespace {

template <typename Picture>
bool Decode(Picture& picture, const Bytes& bytes, PixelBitmap& bitmap, int minimumSide)
{
    MemoryStream stream = StreamOf(bytes);
    return picture.LoadFromStream(stream) && picture.ToBitmap(bitmap, minimumSide);
}

// Decodes after into the object and bitmap that decoded before, and compares with fresh ones.
template <typename Picture>
void ExpectSameAsFresh(const char* before, const char* after, int minimumSide)
{
    SCOPED_TRACE(std::string(before) + " then " + after);
    Picture reused;
    PixelBitmap bitmap;
    ASSERT_TRUE(Decode(reused, PictureBytes(before), bitmap, minimumSide));
    ASSERT_TRUE(Decode(reused, PictureBytes(after), bitmap, minimumSide));
    Picture fresh;
    PixelBitmap expected;
    ASSERT_TRUE(Decode(fresh, PictureBytes(after), expected, minimumSide));
    EXPECT_EQ(bitmap.Width, expected.Width);
    EXPECT_EQ(bitmap.PixelWidth, expected.PixelWidth);
    EXPECT_EQ(bitmap.PixelHeight, expected.PixelHeight);
    EXPECT_EQ(bitmap.Pixels, expected.Pixels);

    // A candidate that fails leaves the object empty, whatever it held.
    MemoryStream junk = StreamOf(Junk(3000));
    EXPECT_FALSE(reused.LoadFromStream(junk));
    EXPECT_TRUE(reused.Empty());
    EXPECT_FALSE(reused.ToBitmap(bitmap, minimumSide));
    EXPECT_TRUE(bitmap.Empty());
}

TEST(PictureReuse, ALargerPictureBeforeLeavesNoTrace)
{
    ExpectSameAsFresh<JpegPicture>("jfif_large.jpg", "jfif_odd.jpg", 0);
    ExpectSameAsFresh<JpegPicture>("jfif_large.jpg", "jfif_cmyk.jpg", 100);
    ExpectSameAsFresh<JpegPicture>("jfif_baseline.jpg", "jfif_progressive.jpg", 100);
    ExpectSameAsFresh<PngPicture>("png_rgba.png", "png_grey1.png", 100);
    ExpectSameAsFresh<PngPicture>("png_grey16.png", "png_palette.png", 100);
    ExpectSameAsFresh<GifPicture>("animated.gif", "gif87a_small.gif", 100);
    ExpectSameAsFresh<GifPicture>("gif87a.gif", "gif89a_transparent.gif", 100);
}

}  // namespace
