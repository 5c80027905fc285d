/*
 * Checks the drawing helpers behind thumbnails. FillWhite sizes a bitmap and whitens it,
 * StretchDraw scales a source's decoded pixels over the whole target, and FitInView places a
 * picture in a 100 by 100 view. Quadrants gives each test a source whose four colours show where
 * every part of it landed.
 */
#include "imaging/PixelBitmap.h"
#include "imaging/ViewFit.h"

#include <gtest/gtest.h>

namespace {

PixelBitmap Quadrants(int width, int height)
{
    // Top-left red, top-right green, bottom-left blue, bottom-right black.
    PixelBitmap bitmap;
    // FillWhite sets the size and the pixel vector; every pixel is then overwritten.
    FillWhite(bitmap, width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The halves split at width / 2, so an odd width gives the right half the extra
            // column: for width 3, x 1 and 2 are on the right.
            const bool right = x >= width / 2, bottom = y >= height / 2;
            bitmap.Pixels[y * width + x] =
                bottom ? (right ? 0xFF000000u : 0xFF0000FFu) : (right ? 0xFF00FF00u : 0xFFFF0000u);
        }
    return bitmap;
}

TEST(PixelBitmap, FillWhiteMakesAFullResolutionWhitePicture)
{
    PixelBitmap bitmap;
    FillWhite(bitmap, 80, 80);
    EXPECT_EQ(bitmap.Width, 80);
    EXPECT_EQ(bitmap.PixelHeight, 80);
    ASSERT_EQ(bitmap.Pixels.size(), 6400u);
    for (auto pixel : bitmap.Pixels)
        ASSERT_EQ(pixel, 0xFFFFFFFFu);
}

// The thumbnail takes the whole 80x80 area whatever the source's shape, enlarging or shrinking.
TEST(PixelBitmap, StretchDrawFillsTheWholeTargetIgnoringAspect)
{
    for (auto [w, h] : {std::pair{40, 30}, std::pair{800, 200}, std::pair{2, 2}, std::pair{8, 300}}) {
        const PixelBitmap source = Quadrants(w, h);
        PixelBitmap thumbnail;
        FillWhite(thumbnail, 80, 80);
        StretchDraw(source, thumbnail);
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 80; ++x) {
                // Quadrants(2, 2) holds one pixel of each colour, indexed by bottom * 2 + right,
                // matching the target's own 40-pixel halves.
                const auto expected = Quadrants(2, 2).Pixels[(y >= 40) * 2 + (x >= 40)];
                ASSERT_EQ(thumbnail.Pixels[y * 80 + x], expected) << w << "x" << h << " at " << x << "," << y;
            }
    }
}

TEST(PixelBitmap, StretchDrawUsesTheDecodedPixelsOfAScaledPicture)
{
    PixelBitmap source = Quadrants(4, 4);
    // Only Width and Height change while the pixels stay 4x4, so the target must be drawn from the
    // decoded pixels and not from the reported size.
    source.Width = 4000;  // as a JPEG decoded at 1/1000 would report itself
    source.Height = 4000;
    PixelBitmap target;
    FillWhite(target, 2, 2);
    StretchDraw(source, target);
    EXPECT_EQ(target.Pixels, Quadrants(2, 2).Pixels);
}

TEST(PixelBitmap, StretchDrawOfAnEmptySourceLeavesTheTargetAlone)
{
    PixelBitmap target;
    FillWhite(target, 80, 80);
    StretchDraw(PixelBitmap{}, target);
    EXPECT_EQ(target.Pixels, std::vector<std::uint32_t>(6400, 0xFFFFFFFFu));
}

TEST(ViewFit, ShrinksLargePicturesKeepsSmallOnesAndCentres)
{
    struct Case {
        int width, height;
        ViewRect expected;
    };
    // For 200x400 the scale is 100 / 400, which gives 50x100, and x = (100 - 50) / 2 = 25.
    const Case cases[] = {
        {800, 200, {0, 37, 100, 25}},  // shrunk, centred vertically (75 / 2 rounded down)
        {40, 30, {30, 35, 40, 30}},    // own size
        {100, 100, {0, 0, 100, 100}},
        {101, 100, {0, 0, 100, 99}},   // 99.0099 truncated
        {200, 400, {25, 0, 50, 100}},
        {333, 100, {0, 35, 100, 30}},  // 30.03 truncated
        {99, 3, {0, 48, 99, 3}},
        {5000, 1, {0, 49, 100, 1}},    // never thinner than a pixel
        {0, 50, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitInView(c.width, c.height), c.expected) << c.width << "x" << c.height;
}

}  // namespace
