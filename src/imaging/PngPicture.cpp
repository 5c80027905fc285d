#include "imaging/PngPicture.h"

#include "imaging/FileOutput.h"
#include "imaging/PictureLimits.h"
#include "imaging/PictureStructure.h"
#include "imaging/ShownRows.h"
#include "imaging/ViewFit.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Ancillary chunks a hostile file may make libpng keep (the picture itself is bounded apart).
constexpr png_alloc_size_t MaxChunkBytes = png_alloc_size_t{8} << 20;
constexpr png_uint_32 MaxKeptChunks = 128;

// libpng's errors must not return: they jump back to the setjmp of the small function that
// made the failing call. Nothing is printed.
[[noreturn]] void JumpOnError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

// Warnings (and the benign errors libpng turns into warnings when reading) are never printed;
// a read notes them in the flag it was given.
void NoteWarning(png_structp png, png_const_charp)
{
    if (auto* warned = static_cast<bool*>(png_get_error_ptr(png)))
        *warned = true;
}

// libpng reads chunk by chunk through this, never further than it needs: the stream's position
// ends exactly past IEND.
void ReadFromStream(png_structp png, png_bytep data, size_t length)
{
    auto* stream = static_cast<MemoryStream*>(png_get_io_ptr(png));
    if (!stream->ReadInto(data, length))
        png_error(png, "truncated");
}

void WriteToVector(png_structp png, png_bytep data, size_t length)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    bool failed = false;
    try {
        out->insert(out->end(), data, data + length);
    } catch (...) {
        failed = true;
    }
    if (failed)
        png_error(png, "out of memory");
}

void FlushNothing(png_structp) {}

struct ReadGuard {
    png_structp png = nullptr;
    png_infop info = nullptr;
    explicit ReadGuard(bool* warned)
    {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, warned, JumpOnError, NoteWarning);
        if (png)
            info = png_create_info_struct(png);
    }
    ~ReadGuard() { png_destroy_read_struct(&png, &info, nullptr); }
    ReadGuard(const ReadGuard&) = delete;
    ReadGuard& operator=(const ReadGuard&) = delete;
};

struct WriteGuard {
    png_structp png = nullptr;
    png_infop info = nullptr;
    WriteGuard()
    {
        png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, JumpOnError, NoteWarning);
        if (png)
            info = png_create_info_struct(png);
    }
    ~WriteGuard() { png_destroy_write_struct(&png, &info); }
    WriteGuard(const WriteGuard&) = delete;
    WriteGuard& operator=(const WriteGuard&) = delete;
};

// What the header says, copied out of libpng.
struct PngHeader {
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0;
    size_t rowBytes = 0;
    bool interlaced = false;
};

unsigned Channels(int colorType)
{
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB:
        return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return 4;
    default:
        return 1;
    }
}

// Deflate codes a match of at most 258 bytes in at least two bits, so compressed data of n bytes
// inflates to at most 1032 n bytes (and a first literal). libpng fails a picture whose data ends
// before its last row, so a header claiming more pixels than its data can hold is refused here,
// before its rows are allocated and inflated.
bool DataCanHoldPixels(const PngHeader& header, std::uint64_t dataBytes)
{
    // Interlaced or not, the rows hold at least every pixel's bits.
    const std::uint64_t pixelBytes = std::uint64_t{header.width} * header.height * Channels(header.colorType) *
                                     static_cast<unsigned>(header.bitDepth) / 8;
    return pixelBytes <= 1032 * (dataBytes + 1);
}

// The functions below hold every setjmp of this file; they take plain pointers and own no C++
// objects, so the jump back skips no destructor.

// With deinterlace, an interlaced picture's rows come whole (for png_read_image); without, each
// pass's rows come as they are stored, for a read one row at a time.
bool ReadHeader(png_structp png, png_infop info, MemoryStream* stream, PngHeader* header, bool deinterlace)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, stream, ReadFromStream);
    png_set_user_limits(png, MaxPictureSide, MaxPictureSide);
    // No chunk of this stream can be longer than what is left of it; that bounds libpng's own
    // buffers too, which may still hold a zTXt or iCCP inflated far beyond its chunk (libpng
    // then drops that chunk with a warning).
    png_set_chunk_malloc_max(png, std::min<png_alloc_size_t>(MaxChunkBytes, stream->RemainingSize()));
    png_set_chunk_cache_max(png, MaxKeptChunks);
    png_read_info(png, info);
    // The rows are kept as stored (packed, big-endian samples) so that a save is lossless;
    // only the interlacing is undone.
    if (deinterlace)
        png_set_interlace_handling(png);
    png_read_update_info(png, info);
    header->interlaced = png_get_interlace_type(png, info) == PNG_INTERLACE_ADAM7;
    header->width = png_get_image_width(png, info);
    header->height = png_get_image_height(png, info);
    header->bitDepth = png_get_bit_depth(png, info);
    header->colorType = png_get_color_type(png, info);
    header->rowBytes = png_get_rowbytes(png, info);
    return true;
}

bool ReadRows(png_structp png, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_image(png, rows);
    // Reads (and checks) every chunk up to and including IEND.
    png_read_end(png, nullptr);
    return true;
}

// Takes each row as it is read: y is its row in the picture, pass its Adam7 pass (-1 when the
// picture is not interlaced, the row then whole).
using TakeRow = void (*)(void* context, const png_byte* row, png_uint_32 y, int pass) noexcept;

// Reads the rows one at a time into row (rowBytes of the whole width), handing each to take,
// then every chunk up to and including IEND.
bool ReadRowByRow(png_structp png, png_bytep row, const PngHeader* header, TakeRow take, void* context)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    if (!header->interlaced) {
        for (png_uint_32 y = 0; y < header->height; ++y) {
            png_read_row(png, row, nullptr);
            take(context, row, y, -1);
        }
    } else {
        // libpng passes over a pass that holds no pixel, as it does here.
        for (int pass = 0; pass < PNG_INTERLACE_ADAM7_PASSES; ++pass) {
            if (PNG_PASS_COLS(header->width, pass) == 0)
                continue;
            const png_uint_32 rows = PNG_PASS_ROWS(header->height, pass);
            for (png_uint_32 i = 0; i < rows; ++i) {
                png_read_row(png, row, nullptr);
                take(context, row, PNG_ROW_FROM_PASS_ROW(i, pass), pass);
            }
        }
    }
    png_read_end(png, nullptr);
    return true;
}

struct PngWriteInput {
    const PngHeader* header;
    const png_color* palette;
    int paletteSize;
    const png_byte* paletteAlpha;
    int paletteAlphaSize;
    const png_color_16* transparentColor;  // null: none
    png_bytepp rows;
};

bool WriteAll(png_structp png, png_infop info, std::vector<std::uint8_t>* out, const PngWriteInput* in)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, out, WriteToVector, FlushNothing);
    // A restore writes what the scan found, and it waits for this: zlib's fastest level and one
    // fixed filter write it about four times as fast as the defaults, for a few per cent more
    // bytes. libpng already leaves palette and packed rows unfiltered.
    png_set_compression_level(png, 1);
    if (in->header->colorType != PNG_COLOR_TYPE_PALETTE && in->header->bitDepth >= 8)
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_IHDR(png, info, in->header->width, in->header->height, in->header->bitDepth, in->header->colorType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (in->paletteSize > 0)
        png_set_PLTE(png, info, in->palette, in->paletteSize);
    if (in->paletteAlphaSize > 0 || in->transparentColor)
        png_set_tRNS(png, info, in->paletteAlpha, in->paletteAlphaSize, in->transparentColor);
    png_write_info(png, info);
    png_write_image(png, in->rows);
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

namespace {

// Sample i of a stored row at the given depth: packed most significant bits first, 16-bit
// big-endian.
inline unsigned Sample(const std::uint8_t* row, std::size_t i, int depth)
{
    switch (depth) {
    case 16:
        return (unsigned{row[2 * i]} << 8) | row[2 * i + 1];
    case 8:
        return row[i];
    default: {
        const std::size_t bit = i * static_cast<std::size_t>(depth);
        const unsigned shift = 8 - static_cast<unsigned>(depth) - static_cast<unsigned>(bit % 8);
        return (row[bit / 8] >> shift) & ((1u << depth) - 1);
    }
    }
}

inline unsigned To8Bit(unsigned value, int depth)
{
    if (depth == 16)
        return value >> 8;
    if (depth == 8)
        return value;
    return value * 255 / ((1u << depth) - 1);
}

// Alpha composited on white.
inline std::uint32_t OnWhite(unsigned r, unsigned g, unsigned b, unsigned a)
{
    if (a != 255) {
        const unsigned white = 255 * (255 - a);
        r = (r * a + white + 127) / 255;
        g = (g * a + white + 127) / 255;
        b = (b * a + white + 127) / 255;
    }
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

// Turns stored samples into 0xFFRRGGBB pixels on white; a pixel of the transparent colour is
// left as it was (white).
struct PixelConverter {
    int ColorType = 0;
    int Depth = 0;
    bool Keyed = false;
    png_color_16 Key{};
    std::uint32_t Palette[256]{};

    // Pixels from..from+count of a stored row (its own pixel numbers, not the picture's) to
    // to[0], to[step], ...; false for a colour type there is no rule for.
    bool Convert(const std::uint8_t* row, std::size_t count, std::uint32_t* to, std::size_t step) const
    {
        const int depth = Depth;
        for (std::size_t x = 0; x < count; ++x, to += step) {
            switch (ColorType) {
            case PNG_COLOR_TYPE_PALETTE:
                *to = Palette[Sample(row, x, depth) & 0xFF];
                break;
            case PNG_COLOR_TYPE_GRAY: {
                const unsigned v = Sample(row, x, depth);
                if (!(Keyed && v == Key.gray)) {
                    const unsigned g = To8Bit(v, depth);
                    *to = OnWhite(g, g, g, 255);
                }
                break;
            }
            case PNG_COLOR_TYPE_GRAY_ALPHA: {
                const unsigned g = To8Bit(Sample(row, 2 * x, depth), depth);
                *to = OnWhite(g, g, g, To8Bit(Sample(row, 2 * x + 1, depth), depth));
                break;
            }
            case PNG_COLOR_TYPE_RGB: {
                const unsigned r = Sample(row, 3 * x, depth), g = Sample(row, 3 * x + 1, depth),
                               b = Sample(row, 3 * x + 2, depth);
                if (!(Keyed && r == Key.red && g == Key.green && b == Key.blue))
                    *to = OnWhite(To8Bit(r, depth), To8Bit(g, depth), To8Bit(b, depth), 255);
                break;
            }
            case PNG_COLOR_TYPE_RGB_ALPHA:
                *to = OnWhite(To8Bit(Sample(row, 4 * x, depth), depth), To8Bit(Sample(row, 4 * x + 1, depth), depth),
                              To8Bit(Sample(row, 4 * x + 2, depth), depth),
                              To8Bit(Sample(row, 4 * x + 3, depth), depth));
                break;
            default:
                return false;
            }
        }
        return true;
    }
};

// Rows kept after a ShownRows load grow no larger than this between pictures.
constexpr std::size_t KeptShownBytes = std::size_t{4} << 20;

}  // namespace

// Kept from picture to picture, so that a scan does not allocate (and fault in) the rows of
// every candidate afresh.
struct PngPicture::Decoded {
    PngHeader Header;
    std::vector<png_color> Palette;
    std::vector<png_byte> PaletteAlpha;
    bool HasTransparentColor = false;
    png_color_16 TransparentColor{};
    PngKeep Kept = PngKeep::WholePicture;
    FillableBuffer<std::uint8_t> Rows;  // WholePicture: Header.height rows of Header.rowBytes
    std::vector<png_bytep> RowPointers;
    // ShownRows: the rows the views read, converted, one after another; ShownSlot[y] is row y's
    // place among them, or -1.
    FillableBuffer<std::uint32_t> ShownPixels;
    std::vector<std::int32_t> ShownSlot;
    bool ColoursKnown = true;  // false for a colour type the conversion has no rule for
    PixelConverter Converter;

    void Forget()
    {
        Header = PngHeader{};
        Palette.clear();
        PaletteAlpha.clear();
        HasTransparentColor = false;
        TransparentColor = png_color_16{};
        Rows.clear();
        RowPointers.clear();
        ShownPixels.clear();
        ShownSlot.clear();
        ColoursKnown = true;
    }

    void GiveBack()
    {
        Forget();
        FillableBuffer<std::uint8_t>().swap(Rows);
        std::vector<png_bytep>().swap(RowPointers);
        FillableBuffer<std::uint32_t>().swap(ShownPixels);
        std::vector<std::int32_t>().swap(ShownSlot);
    }

    // Sizes the rows for the header without clearing them: the decoder writes every byte but
    // the unused low bits of a packed row's last byte, which are cleared so that a save writes
    // the same bytes every time.
    void SizeRows()
    {
        SizeForFilling(Rows, Header.rowBytes * Header.height, KeptPixelBytes);
        RowPointers.resize(Header.height);
        for (png_uint_32 y = 0; y < Header.height; ++y)
            RowPointers[y] = Rows.data() + static_cast<std::size_t>(y) * Header.rowBytes;
        const std::uint64_t rowBits =
            std::uint64_t{Header.width} * Channels(Header.colorType) * static_cast<unsigned>(Header.bitDepth);
        if (rowBits % 8 != 0)
            for (png_bytep row : RowPointers)
                row[Header.rowBytes - 1] = 0;
    }

    void PrepareConverter()
    {
        ColoursKnown = Header.colorType == PNG_COLOR_TYPE_PALETTE || Header.colorType == PNG_COLOR_TYPE_GRAY ||
                       Header.colorType == PNG_COLOR_TYPE_GRAY_ALPHA || Header.colorType == PNG_COLOR_TYPE_RGB ||
                       Header.colorType == PNG_COLOR_TYPE_RGB_ALPHA;
        Converter.ColorType = Header.colorType;
        Converter.Depth = Header.bitDepth;
        Converter.Keyed = HasTransparentColor;
        Converter.Key = TransparentColor;
        for (unsigned i = 0; i < 256; ++i) {
            // An index past the palette is shown black.
            unsigned r = 0, g = 0, b = 0, a = 255;
            if (i < Palette.size()) {
                r = Palette[i].red;
                g = Palette[i].green;
                b = Palette[i].blue;
            }
            if (i < PaletteAlpha.size())
                a = PaletteAlpha[i];
            Converter.Palette[i] = OnWhite(r, g, b, a);
        }
    }

    // Slots for the rows the views read, white where a transparent colour leaves them unwritten.
    void SizeShownRows()
    {
        const std::vector<bool> shown =
            RowsShown(static_cast<int>(Header.width), static_cast<int>(Header.height), ThumbnailSide, LatestFindViewSide);
        ShownSlot.assign(Header.height, -1);
        std::int32_t slots = 0;
        for (png_uint_32 y = 0; y < Header.height; ++y)
            if (shown[y])
                ShownSlot[y] = slots++;
        SizeForFilling(ShownPixels, static_cast<std::size_t>(slots) * Header.width, KeptShownBytes);
        if (HasTransparentColor)
            std::fill(ShownPixels.begin(), ShownPixels.end(), 0xFFFFFFFFu);
    }

    // A row read one at a time: converted into its slot when the views read it.
    static void TakeShownRow(void* context, const png_byte* row, png_uint_32 y, int pass) noexcept
    {
        auto& self = *static_cast<Decoded*>(context);
        if (self.Kept != PngKeep::ShownRows || !self.ColoursKnown || self.ShownSlot[y] < 0)
            return;
        std::uint32_t* to = self.ShownPixels.data() + static_cast<std::size_t>(self.ShownSlot[y]) * self.Header.width;
        if (pass < 0) {
            self.ColoursKnown = self.Converter.Convert(row, self.Header.width, to, 1);
            return;
        }
        const png_uint_32 first = PNG_PASS_START_COL(pass);
        self.ColoursKnown = self.Converter.Convert(row, PNG_PASS_COLS(self.Header.width, pass), to + first,
                                                   std::size_t{1} << PNG_PASS_COL_SHIFT(pass));
    }
};

PngPicture::PngPicture() : decoded_(std::make_unique<Decoded>()) {}
PngPicture::~PngPicture() = default;

bool PngPicture::LoadFromStream(MemoryStream& stream, PngKeep keep)
{
    loaded_ = false;
    warned_ = false;
    crcsRight_ = false;
    // A load that keeps less gives back what a whole picture held before it.
    if (keep == PngKeep::WholePicture)
        decoded_->Forget();
    else
        decoded_->GiveBack();
    if (!stream.UseRemaining([](const auto& bytes) { return PngChunksReachEnd(bytes); }))
        return false;
    const std::uint64_t dataBytes = stream.UseRemaining([](const auto& bytes) { return WalkPngChunks(bytes).DataBytes; });
    crcsRight_ = stream.UseRemaining([](const auto& bytes) { return PngChunkCrcsRight(bytes); });
    try {
        ReadGuard guard(&warned_);
        if (!guard.info)
            return false;
        Decoded& picture = *decoded_;
        picture.Kept = keep;
        if (!ReadHeader(guard.png, guard.info, &stream, &picture.Header, keep == PngKeep::WholePicture))
            return false;
        const PngHeader& header = picture.Header;
        if (!PictureSizeAllowed(header.width, header.height) || header.rowBytes == 0 ||
            header.rowBytes > MaxDecoderBytes / header.height || !DataCanHoldPixels(header, dataBytes))
            return false;

        png_colorp palette = nullptr;
        int paletteSize = 0;
        if (png_get_PLTE(guard.png, guard.info, &palette, &paletteSize) & PNG_INFO_PLTE)
            picture.Palette.assign(palette, palette + paletteSize);
        png_bytep alpha = nullptr;
        int alphaSize = 0;
        png_color_16p transparent = nullptr;
        if (png_get_tRNS(guard.png, guard.info, &alpha, &alphaSize, &transparent) & PNG_INFO_tRNS) {
            if (header.colorType == PNG_COLOR_TYPE_PALETTE && alpha)
                picture.PaletteAlpha.assign(alpha, alpha + alphaSize);
            else if (transparent) {
                picture.HasTransparentColor = true;
                picture.TransparentColor = *transparent;
            }
        }
        picture.PrepareConverter();

        if (keep == PngKeep::WholePicture) {
            picture.SizeRows();
            if (!ReadRows(guard.png, picture.RowPointers.data()))
                return false;
        } else {
            if (keep == PngKeep::ShownRows)
                picture.SizeShownRows();
            FillableBuffer<std::uint8_t> row(header.rowBytes);
            if (!ReadRowByRow(guard.png, row.data(), &header, &Decoded::TakeShownRow, &picture))
                return false;
        }
        loaded_ = true;
        return true;
    } catch (...) {
        return false;
    }
}

bool PngPicture::Empty() const
{
    return !loaded_;
}

int PngPicture::Width() const
{
    return loaded_ ? static_cast<int>(decoded_->Header.width) : 0;
}

int PngPicture::Height() const
{
    return loaded_ ? static_cast<int>(decoded_->Header.height) : 0;
}

void PngPicture::Clear()
{
    loaded_ = false;
    warned_ = false;
    crcsRight_ = false;
    decoded_->GiveBack();
}

bool PngPicture::ToBitmap(PixelBitmap& target, int minimumSide) const
{
    target.Clear();
    if (!loaded_)
        return false;
    const Decoded& picture = *decoded_;
    const PngHeader& header = picture.Header;
    const int width = static_cast<int>(header.width);
    const int height = static_cast<int>(header.height);
    if (picture.Kept != PngKeep::WholePicture) {
        if (minimumSide <= 0 || !picture.ColoursKnown)
            return false;
        if (picture.Kept == PngKeep::Nothing) {
            SizeOnly(target, width, height);
            return true;
        }
        try {
            SizeZeroed(target, width, height);
        } catch (...) {
            target.Clear();
            return false;
        }
        if (picture.Kept == PngKeep::ShownRows)
            for (png_uint_32 y = 0; y < header.height; ++y)
                if (const std::int32_t slot = picture.ShownSlot[y]; slot >= 0)
                    std::copy_n(picture.ShownPixels.data() + static_cast<std::size_t>(slot) * header.width, header.width,
                                target.Pixels.data() + static_cast<std::size_t>(y) * header.width);
        return true;
    }
    try {
        // Only a transparent colour leaves pixels unwritten below; they show white.
        if (picture.HasTransparentColor)
            FillWhite(target, width, height);
        else
            SizeForDecoding(target, width, height, width, height);
    } catch (...) {
        target.Clear();
        return false;
    }
    for (png_uint_32 y = 0; y < header.height; ++y) {
        if (!picture.Converter.Convert(picture.Rows.data() + static_cast<std::size_t>(y) * header.rowBytes, header.width,
                                       target.Pixels.data() + static_cast<std::size_t>(y) * header.width, 1)) {
            target.Clear();
            return false;
        }
    }
    return true;
}

bool PngPicture::SaveToFile(const std::string& path) const
{
    std::vector<std::uint8_t> bytes;
    return SaveToBytes(bytes) && WriteWholeFile(path, bytes);
}

bool PngPicture::SaveToBytes(std::vector<std::uint8_t>& bytes) const
{
    if (!loaded_ || decoded_->Kept != PngKeep::WholePicture)
        return false;
    bytes.clear();
    try {
        WriteGuard guard;
        if (!guard.info)
            return false;
        PngWriteInput input{&decoded_->Header,
                            decoded_->Palette.data(),
                            static_cast<int>(decoded_->Palette.size()),
                            decoded_->PaletteAlpha.data(),
                            static_cast<int>(decoded_->PaletteAlpha.size()),
                            decoded_->HasTransparentColor ? &decoded_->TransparentColor : nullptr,
                            decoded_->RowPointers.data()};
        if (!WriteAll(guard.png, guard.info, &bytes, &input))
            return false;
    } catch (...) {
        return false;
    }
    return true;
}
