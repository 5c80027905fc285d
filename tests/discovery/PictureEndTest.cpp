/*
 * Tests how a picture's first bytes are recognised and where a JPEG, PNG or GIF is found to end.
 * ThoroughSignature gets starting bytes and must name the kind or none. FindPictureEnd gets whole
 * pictures, pictures followed by random bytes, cut prefixes and small damage, and must answer
 * Found at the exact end, NeedMore or Broken. Pictures come from ThoroughPictures, and states are
 * compared through StateName so a failure prints readable names.
 */
#include "discovery/PictureEnd.h"
#include "discovery/ThoroughSignature.h"

#include "ThoroughPictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>

namespace {

// mt19937 with a fixed seed gives the same bytes on every run; each byte is the low 8 bits of one
// draw.
Bytes RandomBytes(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (auto& byte : bytes)
        byte = static_cast<std::uint8_t>(random());
    return bytes;
}

Bytes Prefix(const Bytes& bytes, std::size_t size)
{
    // size must not exceed bytes.size().
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
}

const char* StateName(PictureEndState state)
{
    switch (state) {
    case PictureEndState::Found: return "Found";
    case PictureEndState::NeedMore: return "NeedMore";
    case PictureEndState::Broken: return "Broken";
    }
    return "?";
}

// Offset of the first occurrence of needle at or after from, or npos.
std::size_t Find(const Bytes& bytes, const Bytes& needle, std::size_t from = 0)
{
    const auto at = std::search(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end(), needle.begin(), needle.end());
    return at == bytes.end() ? std::string::npos : static_cast<std::size_t>(at - bytes.begin());
}

} // namespace

TEST(ThoroughSignature, RecognisesEveryPictureStart)
{
    struct Case {
        const char* What;
        Bytes Start;
        std::optional<ImageKind> Kind;
    };
    // For JPEG, APPn, DQT, SOFn, DHT, COM and DRI after the first two bytes count; C8, CC, SOS,
    // EOI, a lone start or a byte other than 0xFF give none. PNG needs all eight signature bytes,
    // and GIF the upper-case 87a or 89a.
    const Case cases[] = {
        {"JFIF APP0", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F'}, ImageKind::Jpg},
        {"Exif APP1", {0xFF, 0xD8, 0xFF, 0xE1, 0x12, 0x34, 'E', 'x', 'i', 'f'}, ImageKind::Jpg},
        {"APP15", {0xFF, 0xD8, 0xFF, 0xEF}, ImageKind::Jpg},
        {"DQT first", {0xFF, 0xD8, 0xFF, 0xDB}, ImageKind::Jpg},
        {"SOF0 first", {0xFF, 0xD8, 0xFF, 0xC0}, ImageKind::Jpg},
        {"SOF2 first", {0xFF, 0xD8, 0xFF, 0xC2}, ImageKind::Jpg},
        {"SOF15 first", {0xFF, 0xD8, 0xFF, 0xCF}, ImageKind::Jpg},
        {"DHT first", {0xFF, 0xD8, 0xFF, 0xC4}, ImageKind::Jpg},
        {"COM first", {0xFF, 0xD8, 0xFF, 0xFE}, ImageKind::Jpg},
        {"DRI first", {0xFF, 0xD8, 0xFF, 0xDD}, ImageKind::Jpg},
        {"JPG reserved C8", {0xFF, 0xD8, 0xFF, 0xC8}, std::nullopt},
        {"DAC CC", {0xFF, 0xD8, 0xFF, 0xCC}, std::nullopt},
        {"SOS straight after SOI", {0xFF, 0xD8, 0xFF, 0xDA}, std::nullopt},
        {"EOI straight after SOI", {0xFF, 0xD8, 0xFF, 0xD9}, std::nullopt},
        {"SOI alone", {0xFF, 0xD8}, std::nullopt},
        {"SOI, no marker", {0xFF, 0xD8, 0x00, 0xE0}, std::nullopt},
        {"PNG signature", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13}, ImageKind::Png},
        {"PNG first byte changed", {0x00, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, std::nullopt},
        {"PNG line ending changed", {0x89, 'P', 'N', 'G', 0x0A, 0x0A, 0x1A, 0x0A}, std::nullopt},
        {"PNG cut short", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A}, std::nullopt},
        {"GIF87a", {'G', 'I', 'F', '8', '7', 'a', 1, 0}, ImageKind::Gif},
        {"GIF89a", {'G', 'I', 'F', '8', '9', 'a'}, ImageKind::Gif},
        {"GIF88a", {'G', 'I', 'F', '8', '8', 'a'}, std::nullopt},
        {"gif89a in lower case", {'g', 'i', 'f', '8', '9', 'a'}, std::nullopt},
        {"empty", {}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ThoroughSignature(c.Start), c.Kind) << c.What;
}

// Each picture is found to end exactly where its own bytes end, whatever follows it; cut short
// anywhere, it needs more.
TEST(FindPictureEnd, EndsEachPictureExactly)
{
    for (const ThoroughPicture& picture : ThoroughPictures()) {
        SCOPED_TRACE(picture.Name);
        const Bytes& data = picture.Data;
        ASSERT_EQ(ThoroughSignature(data), picture.Kind);

        // The picture alone must end at its last byte.
        const PictureEnd alone = FindPictureEnd(picture.Kind, data);
        EXPECT_EQ(StateName(alone.State), StateName(PictureEndState::Found));
        EXPECT_EQ(alone.End, data.size());
        // Eight seeds of 64 KiB random bytes after the picture must not move the end: nothing past
        // the picture's own bytes may be taken as part of it.
        for (unsigned seed = 1; seed <= 8; ++seed) {
            Bytes followed = data;
            const Bytes after = RandomBytes(64 * 1024, seed);
            followed.insert(followed.end(), after.begin(), after.end());
            const PictureEnd end = FindPictureEnd(picture.Kind, followed);
            EXPECT_EQ(StateName(end.State), StateName(PictureEndState::Found)) << "seed " << seed;
            EXPECT_EQ(end.End, data.size()) << "seed " << seed;
        }
        // Cuts at 0, 1, 7, 13, a third, a half and the last two bytes; for a 3000-byte picture
        // these are 1000, 1500, 2998 and 2999, and each must answer NeedMore, never Broken.
        for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{13}, data.size() / 3,
                                       data.size() / 2, data.size() - 2, data.size() - 1}) {
            const PictureEnd cut = FindPictureEnd(picture.Kind, Prefix(data, size));
            EXPECT_EQ(StateName(cut.State), StateName(PictureEndState::NeedMore)) << "cut to " << size;
        }
    }
}

// The thumbnail's EOI lies inside the Exif segment: the picture ends at the main image's EOI,
// and bytes cut just after the thumbnail are not a whole picture.
TEST(FindPictureEnd, ExifThumbnailDoesNotEndThePicture)
{
    const Bytes& data = ThoroughPictureNamed("exif_thumbnail.jpg").Data;
    // The search starts at 2 to pass the main picture's own start at 0, so the next start is the
    // thumbnail's.
    const std::size_t thumbnailStart = Find(data, {0xFF, 0xD8}, 2);
    ASSERT_NE(thumbnailStart, std::string::npos);
    const std::size_t thumbnailEnd = Find(data, {0xFF, 0xD9}, thumbnailStart) + 2;
    // The thumbnail must end in the first half, so the cut below stops well short of the main
    // image.
    ASSERT_LT(thumbnailEnd, data.size() / 2);

    EXPECT_EQ(FindPictureEnd(ImageKind::Jpg, data).End, data.size());
    EXPECT_EQ(FindPictureEnd(ImageKind::Jpg, Prefix(data, thumbnailEnd)).State, PictureEndState::NeedMore);
}

TEST(FindPictureEnd, DamagedStructureIsBroken)
{
    const Bytes& exif = ThoroughPictureNamed("exif_thumbnail.jpg").Data;
    const Bytes& restart = ThoroughPictureNamed("restart.jpg").Data;
    const Bytes& png = ThoroughPictureNamed("plain.png").Data;
    const Bytes& gif = ThoroughPictureNamed("animated.gif").Data;
    // Four bytes before "IDAT" is the chunk's length, so firstIdat + 3 is its low length byte and
    // firstIdat + 5 the second letter of its type.
    const std::size_t firstIdat = Find(png, {'I', 'D', 'A', 'T'}) - 4;
    // The LZW code size byte follows the 10-byte image descriptor and, if bit 0x80 of its packed
    // byte at +9 is set, a local colour table of 3 * 2^((packed & 7) + 1) bytes; a packed byte of
    // 0x87 puts it at firstImage + 10 + 768.
    const std::size_t firstImage = Find(gif, {0x2C, 0, 0, 0, 0});  // the first frame sits at 0,0
    ASSERT_NE(firstImage, std::string::npos);
    const std::size_t firstRestart = Find(restart, {0xFF, 0xD0});
    ASSERT_NE(firstRestart, std::string::npos);

    struct Case {
        const char* What;
        ImageKind Kind;
        const Bytes& Data;
        std::vector<std::pair<std::size_t, std::uint8_t>> Changes;
    };
    // Offsets 4 and 5 of exif are APP1's length, offset 8 of png is the top byte of IHDR's length,
    // and png's last byte is part of IEND's CRC.
    const Case cases[] = {
        {"JPEG: no SOI", ImageKind::Jpg, exif, {{1, 0xD9}}},
        {"JPEG: APP1 length 1", ImageKind::Jpg, exif, {{4, 0}, {5, 1}}},
        {"JPEG: APP1 length 0", ImageKind::Jpg, exif, {{4, 0}, {5, 0}}},
        {"JPEG: APP1 one byte short", ImageKind::Jpg, exif, {{5, static_cast<std::uint8_t>(exif[5] - 1)}}},
        {"JPEG: first marker not 0xFF", ImageKind::Jpg, exif, {{2, 0x00}}},
        {"JPEG: a second SOI", ImageKind::Jpg, exif, {{3, 0xD8}}},
        {"JPEG: unknown marker", ImageKind::Jpg, exif, {{3, 0xC8}}},
        {"JPEG: restart marker turned into an unknown one", ImageKind::Jpg, restart, {{firstRestart + 1, 0x02}}},
        {"PNG: IHDR length over 2^31", ImageKind::Png, png, {{8, 0x80}}},
        {"PNG: IDAT one byte longer", ImageKind::Png, png, {{firstIdat + 3, static_cast<std::uint8_t>(png[firstIdat + 3] + 1)}}},
        {"PNG: chunk type not letters", ImageKind::Png, png, {{firstIdat + 5, '1'}}},
        {"PNG: IEND CRC wrong", ImageKind::Png, png, {{png.size() - 1, static_cast<std::uint8_t>(png.back() ^ 1)}}},
        {"PNG: signature damaged", ImageKind::Png, png, {{0, 0x88}}},
        {"GIF: unknown block", ImageKind::Gif, gif, {{firstImage, 0x00}}},
        {"GIF: LZW code size 9", ImageKind::Gif, gif,
         {{firstImage + 10 + ((gif[firstImage + 9] & 0x80) ? (3u << ((gif[firstImage + 9] & 7) + 1)) : 0u), 9}}},
    };
    for (const Case& c : cases) {
        Bytes damaged = c.Data;
        // Changes are written in list order into a copy, so each case starts from the undamaged
        // picture.
        for (const auto& [at, value] : c.Changes)
            damaged[at] = value;
        EXPECT_EQ(StateName(FindPictureEnd(c.Kind, damaged).State), StateName(PictureEndState::Broken)) << c.What;
    }

    // giflib reads only "GIF" of the version, so a picture it decodes is followed to its end.
    Bytes gif88 = gif;
    // Index 4 is the version's middle digit, giving GIF88a, which ThoroughSignature rejects.
    gif88[4] = '8';
    EXPECT_EQ(FindPictureEnd(ImageKind::Gif, gif88).End, gif.size());

    // A picture needs an image before its end: SOI EOI, a GIF header and its trailer.
    EXPECT_EQ(FindPictureEnd(ImageKind::Jpg, Bytes{0xFF, 0xD8, 0xFF, 0xD9}).State, PictureEndState::Broken);
    Bytes emptyGif = Prefix(gif, 13);
    // Bytes 0 to 12 are the header and logical screen descriptor; byte 10 is its packed byte, and
    // 0 there drops the global colour table, so the trailer 0x3B follows at once.
    emptyGif[10] = 0;  // no colour table
    emptyGif.push_back(0x3B);
    EXPECT_EQ(FindPictureEnd(ImageKind::Gif, emptyGif).State, PictureEndState::Broken);
}
