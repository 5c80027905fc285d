// A picture read piece by piece is walked and graded exactly as the same bytes held whole, however
// the pieces fall (the thorough pictures, damaged in several ways, and the committed corpus of the
// picture fuzzer), and a piece that cannot be read grades nothing.
#include "discovery/FindGrade.h"
#include "discovery/PictureEnd.h"

#include "ThoroughPictures.h"
#include "support/Files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <optional>

namespace {

// Hands out pieces of a fixed size, each copied into one reused buffer that is scribbled over
// first: a reader still holding an earlier piece would see other bytes.
class MemoryPieces final : public PieceSource {
public:
    MemoryPieces(const Bytes& bytes, std::size_t pieceBytes, std::size_t failFrom = std::numeric_limits<std::size_t>::max())
        : bytes_(bytes), pieceBytes_(pieceBytes), failFrom_(failFrom)
    {
    }

private:
    std::span<const std::uint8_t> Read(std::uint64_t offset) override
    {
        std::fill(buffer_.begin(), buffer_.end(), 0xA5);
        if (offset >= bytes_.size() || offset >= failFrom_)
            return {};
        const std::size_t count = std::min<std::size_t>(pieceBytes_, bytes_.size() - offset);
        buffer_.assign(bytes_.begin() + static_cast<std::ptrdiff_t>(offset),
                       bytes_.begin() + static_cast<std::ptrdiff_t>(offset + count));
        return buffer_;
    }

    const Bytes& bytes_;
    std::size_t pieceBytes_;
    std::size_t failFrom_;
    Bytes buffer_;
};

struct Variant {
    std::string What;
    ImageKind Kind;
    Bytes Data;
};

std::vector<std::pair<std::string, Bytes>> VariantsOf(const Bytes& data)
{
    Bytes zeroed = data;
    std::fill(zeroed.begin() + static_cast<std::ptrdiff_t>(data.size() * 2 / 5),
              zeroed.begin() + static_cast<std::ptrdiff_t>(data.size() * 3 / 5), 0);
    Bytes trailing = data;
    trailing.insert(trailing.end(), 3000, 0x5A);
    return {{"whole", data},
            {"cut", Bytes(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(data.size() * 7 / 10))},
            {"zeroed middle", zeroed},
            {"bytes after its end", trailing}};
}

// Each thorough picture whole, cut off, with its middle overwritten, and with bytes after its end;
// each file of the fuzzer's corpus as every kind.
std::vector<Variant> Inputs()
{
    std::vector<Variant> inputs;
    for (const ThoroughPicture& picture : ThoroughPictures())
        for (const auto& [what, data] : VariantsOf(picture.Data))
            inputs.push_back({picture.Name + ", " + what, picture.Kind, data});
    const std::filesystem::path corpus = std::filesystem::path(QUILLORY_SOURCE_DIR) / "tests/fuzz/corpus/fuzz_images";
    for (const std::string& name : Listing(corpus)) {
        const Bytes data = ReadFileBytes(corpus / name);
        for (const ImageKind kind : {ImageKind::Jpg, ImageKind::Png, ImageKind::Gif})
            inputs.push_back({name, kind, data});
    }
    return inputs;
}

} // namespace

TEST(PiecedBytes, WalkAndGradeAsTheBytesHeldWhole)
{
    PictureObjects pictures;
    const std::vector<Variant> inputs = Inputs();
    ASSERT_GT(inputs.size(), 300u) << "the fuzzer's corpus was not read";
    for (const Variant& input : inputs) {
        const Bytes& data = input.Data;
        const PictureEnd held = FindPictureEnd(input.Kind, data);
        const bool endFound = held.State == PictureEndState::Found;
        const std::size_t length = endFound ? held.End : data.size();
        PixelBitmap heldDecoded;
        const auto heldGrade = GradePicture(pictures, input.Kind, std::span(data).first(length), endFound, heldDecoded);
        for (const std::size_t pieceBytes : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
            SCOPED_TRACE(input.What + ", pieces of " + std::to_string(pieceBytes));
            MemoryPieces source(data, pieceBytes);
            const PiecedBytes bytes(source, data.size());
            const PictureEnd pieced = FindPictureEnd(input.Kind, bytes);
            EXPECT_EQ(pieced.State, held.State);
            EXPECT_EQ(pieced.End, held.End);
            EXPECT_EQ(pieced.Reached, held.Reached);

            PixelBitmap decoded;
            const auto grade = GradePicture(pictures, input.Kind, bytes.first(length), endFound, decoded);
            ASSERT_EQ(grade.has_value(), heldGrade.has_value());
            EXPECT_FALSE(source.Failed());
            if (!grade)
                continue;
            EXPECT_EQ(grade->Grade, heldGrade->Grade);
            EXPECT_EQ(grade->Width, heldGrade->Width);
            EXPECT_EQ(grade->Height, heldGrade->Height);
            EXPECT_EQ(decoded.PixelWidth, heldDecoded.PixelWidth);
            EXPECT_TRUE(std::equal(decoded.Pixels.begin(), decoded.Pixels.end(), heldDecoded.Pixels.begin(),
                                   heldDecoded.Pixels.end()));
        }
    }
}

// Bytes that were readable once and no longer are: the zeros read in their place decide nothing.
TEST(PiecedBytes, UnreadablePieceGradesNothing)
{
    PictureObjects pictures;
    for (const ThoroughPicture& picture : ThoroughPictures()) {
        SCOPED_TRACE(picture.Name);
        MemoryPieces source(picture.Data, 512, picture.Data.size() / 2);
        PixelBitmap decoded;
        EXPECT_FALSE(GradePicture(pictures, picture.Kind, PiecedBytes(source, picture.Data.size()), true, decoded));
        EXPECT_TRUE(source.Failed());
    }
}
