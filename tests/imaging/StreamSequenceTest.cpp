// The picture classes read from a stream where the scan (or the previous class) left it.
#include "Pictures.h"

#include "imaging/GifPicture.h"
#include "imaging/JpegPicture.h"
#include "imaging/PngPicture.h"

#include <gtest/gtest.h>

namespace {

// A cluster that carried both a GIF and a PNG signature: the PNG decoder starts where the GIF
// decoder stopped.
TEST(PictureStream, TwoDecodersReadOneAfterTheOther)
{
    const Bytes gif = PictureBytes("gif87a.gif");
    const Bytes png = PictureBytes("png_palette.png");
    MemoryStream stream = StreamOf(Concat({gif, png, Junk(700)}));

    GifPicture gifPicture;
    ASSERT_TRUE(gifPicture.LoadFromStream(stream));
    EXPECT_EQ(stream.Position(), gif.size());
    PngPicture pngPicture;
    ASSERT_TRUE(pngPicture.LoadFromStream(stream));
    EXPECT_EQ(stream.Position(), gif.size() + png.size());

    PixelBitmap bitmap;
    ASSERT_TRUE(gifPicture.ToBitmap(bitmap));
    EXPECT_EQ(bitmap.Pixels, ReferencePixels("gif87a.gif"));
    ASSERT_TRUE(pngPicture.ToBitmap(bitmap));
    EXPECT_EQ(bitmap.Pixels, ReferencePixels("png_palette.png"));

    // The JPEG class takes all the rest, so nothing is left for a decoder after it.
    MemoryStream jpegFirst = StreamOf(Concat({PictureBytes("jfif_odd.jpg"), png}));
    JpegPicture jpeg;
    ASSERT_TRUE(jpeg.LoadFromStream(jpegFirst));
    EXPECT_FALSE(pngPicture.LoadFromStream(jpegFirst));
}

// The carving case: the picture begins behind other bytes, at the stream's position.
TEST(PictureStream, EachClassReadsFromThePositionNotTheStart)
{
    const Bytes junk = Junk(4096 + 17);
    for (const char* name : {"jfif_baseline.jpg", "animated.gif", "png_rgba.png"}) {
        SCOPED_TRACE(name);
        const Bytes picture = PictureBytes(name);
        MemoryStream stream = StreamOf(Concat({junk, picture}));
        stream.SetPosition(junk.size());
        PixelBitmap bitmap;
        bool loaded = false;
        if (std::string(name).ends_with(".jpg")) {
            JpegPicture jpeg;
            loaded = jpeg.LoadFromStream(stream) && jpeg.ToBitmap(bitmap);
        } else if (std::string(name).ends_with(".gif")) {
            GifPicture gif;
            loaded = gif.LoadFromStream(stream) && gif.ToBitmap(bitmap);
        } else {
            PngPicture png;
            loaded = png.LoadFromStream(stream) && png.ToBitmap(bitmap);
        }
        ASSERT_TRUE(loaded);
        EXPECT_EQ(stream.Position(), junk.size() + picture.size());
        EXPECT_LE(MaxChannelDifference(bitmap.Pixels, ReferencePixels(name)), 2);
    }
}

}  // namespace
