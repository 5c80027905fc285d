#include "discovery/FindGrade.h"
#include "discovery/PictureEnd.h"

#include "ThoroughPictures.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <optional>
#include <string>

namespace {

// Bytes without 0xFF, so that they hold no JPEG marker and a decoder meets no marker in them.
Bytes MarkerFreeBytes(std::size_t size, unsigned seed)
{
    Bytes bytes(size);
    unsigned state = seed * 2654435761u + 1;
    for (auto& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>((state >> 16) % 255);
    }
    return bytes;
}

std::string GradeText(const std::optional<GradedPicture>& graded)
{
    return graded ? std::string(GradeName(graded->Grade)) : std::string("rejected");
}

// What a thorough scan does with a candidate: follow it to its end, then grade what it found.
std::optional<GradedPicture> CarveAndGrade(PictureObjects& pictures, ImageKind kind, const Bytes& bytes)
{
    PixelBitmap decoded;
    const PictureEnd end = FindPictureEnd(kind, bytes);
    if (end.State == PictureEndState::Found)
        return GradePicture(pictures, kind, std::span(bytes).first(end.End), true, decoded);
    return GradePicture(pictures, kind, bytes, false, decoded);
}

bool DefaultAccepts(PictureObjects& pictures, ImageKind kind, const Bytes& bytes)
{
    MemoryStream stream;
    stream.Assign(bytes);
    PixelBitmap decoded;
    ImageKinds kinds;
    kinds.Add(kind);
    return DecodeCandidate(pictures, kinds, stream, decoded);
}

} // namespace

TEST(GradePicture, WholePictureIsCompleteAndReportsItsSize)
{
    PictureObjects pictures;
    for (const ThoroughPicture& picture : ThoroughPictures()) {
        SCOPED_TRACE(picture.Name);
        PixelBitmap decoded;
        const auto graded = GradePicture(pictures, picture.Kind, picture.Data, true, decoded);
        ASSERT_EQ(GradeText(graded), "complete");
        EXPECT_GT(graded->Width, 0);
        EXPECT_GT(graded->Height, 0);
        EXPECT_EQ(decoded.Width, graded->Width);
        EXPECT_FALSE(decoded.Empty());
        // Scaled for the latest-find view, as the default scan decodes.
        EXPECT_LE(decoded.PixelWidth, std::max(graded->Width, 2 * 100));

        // The same bytes without a found end (the cap was reached) are no whole picture.
        EXPECT_EQ(GradeText(GradePicture(pictures, picture.Kind, picture.Data, false, decoded)), "damaged");
    }
    const auto exif = GradePicture(pictures, ImageKind::Jpg, ThoroughPictureNamed("exif_thumbnail.jpg").Data, true,
                                   *std::make_unique<PixelBitmap>());
    ASSERT_TRUE(exif);
    EXPECT_EQ(exif->Width, 320);
    EXPECT_EQ(exif->Height, 240);
}

// A stretch in the middle overwritten by other data (marker-free bytes, random bytes, another
// picture's bytes) is never graded complete; and the grade accepts exactly what the default
// acceptance accepts.
TEST(GradePicture, OverwrittenMiddleIsNeverComplete)
{
    PictureObjects pictures;
    const auto& all = ThoroughPictures();
    for (const ThoroughPicture& picture : all) {
        const Bytes& data = picture.Data;
        const std::size_t from = data.size() * 2 / 5;
        const std::size_t to = data.size() * 3 / 5;
        const Bytes& other = (&picture == &all.front() ? all.back() : all.front()).Data;
        Bytes otherPicture(to - from);
        for (std::size_t i = 0; i < otherPicture.size(); ++i)
            otherPicture[i] = other[(other.size() / 3 + i) % other.size()];
        const std::pair<const char*, Bytes> fillers[] = {
            {"marker-free", MarkerFreeBytes(to - from, 3)},
            {"zeros", Bytes(to - from, 0)},
            {"another picture", otherPicture},
        };
        for (const auto& [what, filler] : fillers) {
            SCOPED_TRACE(picture.Name + ", " + what);
            Bytes damaged = data;
            std::copy(filler.begin(), filler.end(), damaged.begin() + static_cast<std::ptrdiff_t>(from));
            EXPECT_NE(GradeText(CarveAndGrade(pictures, picture.Kind, damaged)), "complete");

            PixelBitmap decoded;
            EXPECT_EQ(GradePicture(pictures, picture.Kind, damaged, true, decoded).has_value(),
                      DefaultAccepts(pictures, picture.Kind, damaged));
        }
    }
}

// A picture that ends early: a JPEG decodes in part and is damaged, even when told its end was
// found; a PNG or GIF cut off does not load at all, as in the default scan.
TEST(GradePicture, CutOffPictureIsDamagedOrRejected)
{
    PictureObjects pictures;
    for (const ThoroughPicture& picture : ThoroughPictures()) {
        SCOPED_TRACE(picture.Name);
        const Bytes cut(picture.Data.begin(), picture.Data.begin() + static_cast<std::ptrdiff_t>(picture.Data.size() * 7 / 10));
        PixelBitmap decoded;
        const std::string expected = picture.Kind == ImageKind::Jpg ? "damaged" : "rejected";
        EXPECT_EQ(GradeText(GradePicture(pictures, picture.Kind, cut, false, decoded)), expected);
        EXPECT_EQ(GradeText(GradePicture(pictures, picture.Kind, cut, true, decoded)), expected);
    }
}

// libpng gets past a bad CRC of an ancillary chunk with a warning: the picture loads, damaged.
TEST(GradePicture, PngWarningMakesItDamaged)
{
    const Bytes& png = ThoroughPictureNamed("plain.png").Data;
    const std::string text = "Comment";
    Bytes chunk = {0, 0, 0, static_cast<std::uint8_t>(text.size() + 3), 't', 'E', 'X', 't'};
    chunk.insert(chunk.end(), text.begin(), text.end());
    chunk.insert(chunk.end(), {0, 'h', 'i'});
    const auto crc = static_cast<std::uint32_t>(crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4)));
    const std::uint32_t wrong = crc ^ 1;
    chunk.insert(chunk.end(), {static_cast<std::uint8_t>(wrong >> 24), static_cast<std::uint8_t>(wrong >> 16),
                               static_cast<std::uint8_t>(wrong >> 8), static_cast<std::uint8_t>(wrong)});
    Bytes damaged = png;
    damaged.insert(damaged.begin() + 8 + 25, chunk.begin(), chunk.end());  // after IHDR

    PictureObjects pictures;
    PixelBitmap decoded;
    EXPECT_EQ(GradeText(CarveAndGrade(pictures, ImageKind::Png, damaged)), "damaged");
    Bytes intact = png;
    chunk.resize(chunk.size() - 4);
    chunk.insert(chunk.end(), {static_cast<std::uint8_t>(crc >> 24), static_cast<std::uint8_t>(crc >> 16),
                               static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc)});
    intact.insert(intact.begin() + 8 + 25, chunk.begin(), chunk.end());
    EXPECT_EQ(GradeText(CarveAndGrade(pictures, ImageKind::Png, intact)), "complete");
}

// libjpeg warns of a JFIF revision or an Adobe transform code it does not know, and libpng of
// colour profiles and gamma it dislikes: none of these is missing data, so a whole picture with
// them is complete. (profiles.png, with iCCP, sRGB, gAMA, cHRM and eXIf, is among the pictures
// WholePictureIsCompleteAndReportsItsSize grades.)
TEST(GradePicture, WarningsAboutTheHeaderAloneAreNoDamage)
{
    const Bytes& jpeg = ThoroughPictureNamed("restart.jpg").Data;
    ASSERT_EQ(Bytes(jpeg.begin() + 6, jpeg.begin() + 11), Bytes({'J', 'F', 'I', 'F', 0}));
    Bytes laterJfif = jpeg;
    laterJfif[11] = 2;   // JFIF 2.x
    const Bytes adobe = {0xFF, 0xEE, 0, 14, 'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, 5};
    Bytes unknownTransform = jpeg;
    unknownTransform.insert(unknownTransform.begin() + 2, adobe.begin(), adobe.end());

    PictureObjects pictures;
    EXPECT_EQ(GradeText(CarveAndGrade(pictures, ImageKind::Jpg, laterJfif)), "complete");
    EXPECT_EQ(GradeText(CarveAndGrade(pictures, ImageKind::Jpg, unknownTransform)), "complete");
    EXPECT_EQ(GradeText(CarveAndGrade(pictures, ImageKind::Png, ThoroughPictureNamed("profiles.png").Data)), "complete");
}
