#include "imaging/GifPicture.h"

#include "imaging/FileOutput.h"
#include "imaging/PictureLimits.h"
#include "imaging/PictureStructure.h"
#include "imaging/ShownRows.h"
#include "imaging/ViewFit.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// A carved run is at most a few MiB; more frames than this in it are damage, not animation.
constexpr std::size_t MaxFrames = 16384;

struct GifExtension {
    int Function = 0;
    std::vector<std::vector<std::uint8_t>> Blocks;  // sub-blocks without their length bytes
};

struct GifColorTable {
    std::vector<GifColorType> Colors;  // empty: the table is absent
    bool Sorted = false;
};

struct GifFrame {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool Interlace = false;
    GifColorTable LocalColors;
    std::vector<GifExtension> Extensions;  // the ones that came before the image
    FillableBuffer<std::uint8_t> Raster;   // Width x Height indices, top row first, each written by the decoder
};

// Rows of an interlaced frame in the order they are stored: every 8th from 0, every 8th from 4,
// every 4th from 2, every 2nd from 1.
template <typename Visit>
bool ForEachStoredRow(int height, bool interlace, Visit visit)
{
    if (!interlace) {
        for (int y = 0; y < height; ++y)
            if (!visit(y))
                return false;
        return true;
    }
    constexpr int start[] = {0, 4, 2, 1};
    constexpr int step[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = start[pass]; y < height; y += step[pass])
            if (!visit(y))
                return false;
    return true;
}

struct DecoderCloser {
    void operator()(GifFileType* gif) const
    {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

struct EncoderCloser {
    void operator()(GifFileType* gif) const
    {
        int error = 0;
        EGifCloseFile(gif, &error);
    }
};

struct ColorMapFree {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};
using ColorMapPtr = std::unique_ptr<ColorMapObject, ColorMapFree>;

// giflib reads through this; the stream's position therefore ends exactly past the last byte
// the decoder asked for, the trailer.
int ReadFromStream(GifFileType* gif, GifByteType* buffer, int length)
{
    auto* stream = static_cast<MemoryStream*>(gif->UserData);
    if (length <= 0)
        return 0;
    const std::size_t count = std::min(static_cast<std::size_t>(length), stream->RemainingSize());
    if (!stream->ReadInto(buffer, count))
        return 0;
    return static_cast<int>(count);
}

int WriteToVector(GifFileType* gif, const GifByteType* data, int length)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    if (length <= 0)
        return 0;
    try {
        out->insert(out->end(), data, data + length);
    } catch (...) {
        return 0;  // giflib turns a short write into a failure
    }
    return length;
}

GifColorTable CopyColorTable(const ColorMapObject* map)
{
    GifColorTable table;
    if (map && map->Colors && map->ColorCount > 0) {
        table.Colors.assign(map->Colors, map->Colors + map->ColorCount);
        table.Sorted = map->SortFlag;
    }
    return table;
}

ColorMapPtr MakeColorMap(const GifColorTable& table)
{
    if (table.Colors.empty())
        return nullptr;
    ColorMapPtr map(GifMakeMapObject(static_cast<int>(table.Colors.size()), table.Colors.data()));
    if (map)
        map->SortFlag = table.Sorted;
    return map;
}

bool ReadExtension(GifFileType* gif, GifExtension& extension)
{
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &extension.Function, &block) == GIF_ERROR)
        return false;
    while (block) {
        extension.Blocks.emplace_back(block + 1, block + 1 + block[0]);
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
            return false;
    }
    return true;
}

bool WriteExtension(GifFileType* gif, const GifExtension& extension)
{
    if (EGifPutExtensionLeader(gif, extension.Function) == GIF_ERROR)
        return false;
    for (const auto& block : extension.Blocks)
        if (EGifPutExtensionBlock(gif, static_cast<int>(block.size()), block.data()) == GIF_ERROR)
            return false;
    return EGifPutExtensionTrailer(gif) != GIF_ERROR;
}

// The transparent index of a frame's graphic control extension, or -1.
int TransparentIndex(const GifFrame& frame)
{
    for (const auto& extension : frame.Extensions) {
        if (extension.Function != GRAPHICS_EXT_FUNC_CODE || extension.Blocks.empty())
            continue;
        const auto& block = extension.Blocks.front();
        if (block.size() >= 4 && (block[0] & 0x01))
            return block[3];
    }
    return -1;
}

}  // namespace

struct GifPicture::Decoded {
    bool Version89 = false;
    int Width = 0, Height = 0;
    int ColorResolution = 8;
    int Background = 0;
    std::uint8_t AspectByte = 0;
    GifColorTable GlobalColors;
    std::vector<GifFrame> Frames;
    std::vector<GifExtension> TrailingExtensions;  // after the last image, before the trailer
    GifKeep Kept = GifKeep::EveryFrame;  // frames without it have no raster
};

GifPicture::GifPicture() = default;
GifPicture::~GifPicture() = default;

namespace {

// The most pixels LZW data of this many bytes can give. A code of w bits stands for fewer than
// 2^w pixels (its table entry is younger than the code value), and w is at most 12, so no bit
// gives more than 4096 / 12 pixels. A frame larger than that cannot be complete.
std::uint64_t MostLzwPixels(std::size_t bytes)
{
    return (std::uint64_t{bytes} * 8 * 4096 + 11) / 12;
}

// With keepRaster false the rows are read (and checked) one at a time into a line of their own
// and dropped; the frame keeps no raster.
bool ReadFrame(GifFileType* gif, const GifColorTable& global, std::size_t& rasterBytes, GifFrame& frame,
               bool keepRaster)
{
    if (DGifGetImageDesc(gif) == GIF_ERROR)
        return false;
    const GifImageDesc& desc = gif->Image;
    if (desc.Left < 0 || desc.Top < 0 || !PictureSizeAllowed(static_cast<std::uint64_t>(std::max(desc.Width, 0)),
                                                             static_cast<std::uint64_t>(std::max(desc.Height, 0))))
        return false;
    const std::size_t size = static_cast<std::size_t>(desc.Width) * static_cast<std::size_t>(desc.Height);
    if (size > MaxDecoderBytes - rasterBytes)
        return false;
    // Everything left of the stream is at most the frame's data; giflib has read no further.
    if (size > MostLzwPixels(static_cast<const MemoryStream*>(gif->UserData)->RemainingSize()))
        return false;
    rasterBytes += size;

    frame.Left = desc.Left;
    frame.Top = desc.Top;
    frame.Width = desc.Width;
    frame.Height = desc.Height;
    frame.Interlace = desc.Interlace;
    frame.LocalColors = CopyColorTable(desc.ColorMap);
    // Without any colour table a frame can neither be shown nor written again.
    if (frame.LocalColors.Colors.empty() && global.Colors.empty())
        return false;

    if (!keepRaster) {
        FillableBuffer<std::uint8_t> line(static_cast<std::size_t>(frame.Width));
        return ForEachStoredRow(frame.Height, frame.Interlace,
                                [&](int) { return DGifGetLine(gif, line.data(), frame.Width) != GIF_ERROR; });
    }
    frame.Raster.resize(size);
    return ForEachStoredRow(frame.Height, frame.Interlace, [&](int y) {
        return DGifGetLine(gif, frame.Raster.data() + static_cast<std::size_t>(y) * frame.Width, frame.Width) !=
               GIF_ERROR;
    });
}

}  // namespace

bool GifPicture::LoadFromStream(MemoryStream& stream, GifKeep keep)
{
    decoded_.reset();
    if (!stream.UseRemaining([](const auto& bytes) { return GifBlocksReachTrailer(bytes); }))
        return false;
    try {
        int error = 0;
        std::unique_ptr<GifFileType, DecoderCloser> gif(DGifOpen(&stream, ReadFromStream, &error));
        if (!gif)
            return false;

        auto picture = std::make_unique<Decoded>();
        picture->Width = gif->SWidth;
        picture->Height = gif->SHeight;
        if (!PictureSizeAllowed(static_cast<std::uint64_t>(std::max(picture->Width, 0)),
                                static_cast<std::uint64_t>(std::max(picture->Height, 0))))
            return false;
        picture->Version89 = std::strcmp(DGifGetGifVersion(gif.get()), GIF89_STAMP) == 0;
        picture->ColorResolution = gif->SColorResolution;
        picture->Background = gif->SBackGroundColor;
        picture->AspectByte = gif->AspectByte;
        picture->GlobalColors = CopyColorTable(gif->SColorMap);
        picture->Kept = keep;

        std::vector<GifExtension> pending;
        std::size_t rasterBytes = 0;
        for (;;) {
            GifRecordType type = UNDEFINED_RECORD_TYPE;
            if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR)
                return false;
            if (type == TERMINATE_RECORD_TYPE)
                break;
            if (type == EXTENSION_RECORD_TYPE) {
                GifExtension extension;
                if (!ReadExtension(gif.get(), extension))
                    return false;
                pending.push_back(std::move(extension));
            } else if (type == IMAGE_DESC_RECORD_TYPE) {
                if (picture->Frames.size() >= MaxFrames)
                    return false;
                GifFrame frame;
                const bool keepRaster = keep == GifKeep::EveryFrame ||
                                        (keep == GifKeep::FirstFrame && picture->Frames.empty());
                if (!ReadFrame(gif.get(), picture->GlobalColors, rasterBytes, frame, keepRaster))
                    return false;
                frame.Extensions = std::move(pending);
                pending.clear();
                picture->Frames.push_back(std::move(frame));
            } else {
                return false;
            }
        }
        if (picture->Frames.empty())
            return false;
        picture->TrailingExtensions = std::move(pending);
        decoded_ = std::move(picture);
        return true;
    } catch (...) {
        decoded_.reset();
        return false;
    }
}

bool GifPicture::Empty() const
{
    return !decoded_;
}

int GifPicture::Width() const
{
    return decoded_ ? decoded_->Width : 0;
}

int GifPicture::Height() const
{
    return decoded_ ? decoded_->Height : 0;
}

namespace {

// A screen of up to this many pixels is always drawn in full.
constexpr std::uint64_t FullScreenPixels = std::uint64_t{1} << 20;

// A few bytes can claim a screen of 64 Mi pixels around a frame of one, and drawing that screen
// would cost what the header claims, not what the bytes hold. For a small view (minimumSide > 0)
// a screen larger than a megapixel and more than four times its first frame (whose pixels its
// data bounds) is therefore drawn at every step-th pixel, the step as large as keeps both sides
// at least minimumSide, and larger still where that would draw more than a megapixel: a long,
// low screen (65535x100), whose every row the views read. Any other screen is drawn in full.
int ScreenStep(int width, int height, const GifFrame& frame, int minimumSide)
{
    const std::uint64_t screen = std::uint64_t(width) * std::uint64_t(height);
    const std::uint64_t covered = std::uint64_t(frame.Width) * std::uint64_t(frame.Height);
    if (minimumSide <= 0 || screen <= FullScreenPixels || screen <= 4 * covered)
        return 1;
    int step = std::max(1, std::min(width, height) / minimumSide);
    if (step == 1) {
        // Kept at full size, the screen is drawn in the rows the views read only.
        const std::vector<bool> shown = RowsShown(width, height, ThumbnailSide, LatestFindViewSide);
        const auto rows = static_cast<std::uint64_t>(std::count(shown.begin(), shown.end(), true));
        if (rows * std::uint64_t(width) <= FullScreenPixels)
            return 1;
        step = 2;
    }
    const auto drawn = [&](int s) { return std::uint64_t((width + s - 1) / s) * std::uint64_t((height + s - 1) / s); };
    while (drawn(step) > FullScreenPixels)
        ++step;
    return step;
}

}  // namespace

// Background and transparent pixels are shown white, as on the page a GIF usually sits on.
bool GifPicture::ToBitmap(PixelBitmap& target, int minimumSide) const
{
    target.Clear();
    if (!decoded_ || decoded_->Kept == GifKeep::Nothing)
        return false;
    const GifFrame& frame = decoded_->Frames.front();
    const int width = decoded_->Width;
    const int height = decoded_->Height;
    const int step = ScreenStep(width, height, frame, minimumSide);
    const int pixelWidth = (width + step - 1) / step;
    const int pixelHeight = (height + step - 1) / step;
    // For the small views of a screen at full size, only the rows they read are drawn; the
    // others stay zero and cost no memory.
    std::vector<bool> shown;
    try {
        if (minimumSide > 0 && step == 1) {
            shown = RowsShown(width, height, ThumbnailSide, LatestFindViewSide);
            SizeZeroed(target, width, height);
            for (int y = 0; y < height; ++y)
                if (shown[static_cast<std::size_t>(y)])
                    std::fill_n(target.Pixels.begin() + static_cast<std::ptrdiff_t>(y) * width, width, 0xFFFFFFFFu);
        } else {
            SizeForDecoding(target, width, height, pixelWidth, pixelHeight);
            std::fill(target.Pixels.begin(), target.Pixels.end(), 0xFFFFFFFFu);
        }
    } catch (...) {
        target.Clear();
        return false;
    }
    const auto& colors = frame.LocalColors.Colors.empty() ? decoded_->GlobalColors.Colors : frame.LocalColors.Colors;
    const int transparent = TransparentIndex(frame);

    std::uint32_t palette[256];
    for (int i = 0; i < 256; ++i) {
        // An index past the table is shown black.
        palette[i] = 0xFF000000u;
        if (static_cast<std::size_t>(i) < colors.size())
            palette[i] |= (std::uint32_t{colors[i].Red} << 16) | (std::uint32_t{colors[i].Green} << 8) | colors[i].Blue;
    }

    // A frame reaching past the logical screen is clipped to it. Pixel (px, py) shows screen
    // pixel (px x step, py x step).
    const int right = std::min(frame.Left + frame.Width, width);
    const int bottom = std::min(frame.Top + frame.Height, height);
    for (int py = (frame.Top + step - 1) / step; py * step < bottom; ++py) {
        const int y = py * step;
        if (!shown.empty() && !shown[static_cast<std::size_t>(py)])
            continue;
        const std::uint8_t* from = frame.Raster.data() + static_cast<std::size_t>(y - frame.Top) * frame.Width;
        std::uint32_t* to = target.Pixels.data() + static_cast<std::size_t>(py) * pixelWidth;
        for (int px = (frame.Left + step - 1) / step; px * step < right; ++px) {
            const std::uint8_t index = from[px * step - frame.Left];
            if (index != transparent)
                to[px] = palette[index];
        }
    }
    return true;
}

void GifPicture::Pack()
{
    if (!decoded_ || decoded_->Frames.size() != 1 || !decoded_->GlobalColors.Colors.empty())
        return;
    GifFrame& frame = decoded_->Frames.front();
    decoded_->GlobalColors = std::move(frame.LocalColors);
    frame.LocalColors = GifColorTable{};
}

namespace {

std::uint8_t LargestIndex(const GifFrame& frame)
{
    return frame.Raster.empty() ? 0 : *std::max_element(frame.Raster.begin(), frame.Raster.end());
}

// The encoder keeps only as many bits of each pixel as the table has, so an index past the
// table would come back as another colour; the table is lengthened with the black it shows as.
GifColorTable Covering(GifColorTable table, unsigned largestIndex)
{
    std::size_t size = table.Colors.size();
    while (size != 0 && size <= largestIndex)
        size *= 2;
    table.Colors.resize(size, GifColorType{0, 0, 0});
    return table;
}

bool EncodeGif(const auto& picture, std::vector<std::uint8_t>& out)
{
    int error = 0;
    std::unique_ptr<GifFileType, EncoderCloser> gif(EGifOpen(&out, WriteToVector, &error));
    if (!gif)
        return false;

    bool hasExtensions = !picture.TrailingExtensions.empty();
    for (const auto& frame : picture.Frames)
        hasExtensions = hasExtensions || !frame.Extensions.empty();
    EGifSetGifVersion(gif.get(), picture.Version89 || hasExtensions);
    gif->AspectByte = picture.AspectByte;

    unsigned largestGlobalIndex = 0;
    for (const auto& frame : picture.Frames)
        if (frame.LocalColors.Colors.empty())
            largestGlobalIndex = std::max<unsigned>(largestGlobalIndex, LargestIndex(frame));
    const ColorMapPtr global = MakeColorMap(Covering(picture.GlobalColors, largestGlobalIndex));
    if (!picture.GlobalColors.Colors.empty() && !global)
        return false;
    if (EGifPutScreenDesc(gif.get(), picture.Width, picture.Height, picture.ColorResolution, picture.Background,
                          global.get()) == GIF_ERROR)
        return false;

    std::vector<GifPixelType> row;
    for (const auto& frame : picture.Frames) {
        for (const auto& extension : frame.Extensions)
            if (!WriteExtension(gif.get(), extension))
                return false;
        const ColorMapPtr local = MakeColorMap(Covering(frame.LocalColors, LargestIndex(frame)));
        if (!frame.LocalColors.Colors.empty() && !local)
            return false;
        if (EGifPutImageDesc(gif.get(), frame.Left, frame.Top, frame.Width, frame.Height, frame.Interlace,
                             local.get()) == GIF_ERROR)
            return false;
        // EGifPutLine masks the pixels in place, so it gets a copy of each row.
        row.resize(static_cast<std::size_t>(frame.Width));
        const bool written = ForEachStoredRow(frame.Height, frame.Interlace, [&](int y) {
            const auto* from = frame.Raster.data() + static_cast<std::size_t>(y) * frame.Width;
            std::copy(from, from + frame.Width, row.begin());
            return EGifPutLine(gif.get(), row.data(), frame.Width) != GIF_ERROR;
        });
        if (!written)
            return false;
    }
    for (const auto& extension : picture.TrailingExtensions)
        if (!WriteExtension(gif.get(), extension))
            return false;
    // Closing writes the trailer; its result decides.
    return EGifCloseFile(gif.release(), &error) != GIF_ERROR;
}

}  // namespace

bool GifPicture::SaveToFile(const std::string& path) const
{
    std::vector<std::uint8_t> bytes;
    return SaveToBytes(bytes) && WriteWholeFile(path, bytes);
}

bool GifPicture::SaveToBytes(std::vector<std::uint8_t>& bytes) const
{
    if (!decoded_ || decoded_->Kept != GifKeep::EveryFrame)
        return false;
    try {
        bytes.clear();
        return EncodeGif(*decoded_, bytes);
    } catch (...) {
        return false;
    }
}
