#include "imaging/PngPicture.h"

#include "imaging/FileOutput.h"
#include "imaging/PictureLimits.h"
#include "imaging/PictureStructure.h"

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

// Warnings (and the benign errors libpng turns into warnings when reading) are never printed.
void IgnoreWarning(png_structp, png_const_charp) {}

// libpng reads chunk by chunk through this, never further than it needs: the stream's position
// ends exactly past IEND.
void ReadFromStream(png_structp png, png_bytep data, size_t length)
{
    auto* stream = static_cast<MemoryStream*>(png_get_io_ptr(png));
    const auto rest = stream->Remaining();
    if (rest.size() < length)
        png_error(png, "truncated");
    if (length == 0)
        return;
    std::memcpy(data, rest.data(), length);
    stream->Advance(length);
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
    ReadGuard()
    {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, JumpOnError, IgnoreWarning);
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
        png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, JumpOnError, IgnoreWarning);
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

bool ReadHeader(png_structp png, png_infop info, MemoryStream* stream, PngHeader* header)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, stream, ReadFromStream);
    png_set_user_limits(png, MaxPictureSide, MaxPictureSide);
    // No chunk of this stream can be longer than what is left of it; that bounds libpng's own
    // buffers too, which may still hold a zTXt or iCCP inflated far beyond its chunk (libpng
    // then drops that chunk with a warning).
    png_set_chunk_malloc_max(png, std::min<png_alloc_size_t>(MaxChunkBytes, stream->Remaining().size()));
    png_set_chunk_cache_max(png, MaxKeptChunks);
    png_read_info(png, info);
    // The rows are kept as stored (packed, big-endian samples) so that a save is lossless;
    // only the interlacing is undone.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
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

// Kept from picture to picture, so that a scan does not allocate (and fault in) the rows of
// every candidate afresh.
struct PngPicture::Decoded {
    PngHeader Header;
    std::vector<png_color> Palette;
    std::vector<png_byte> PaletteAlpha;
    bool HasTransparentColor = false;
    png_color_16 TransparentColor{};
    FillableBuffer<std::uint8_t> Rows;  // Header.height rows of Header.rowBytes
    std::vector<png_bytep> RowPointers;

    void Forget()
    {
        Header = PngHeader{};
        Palette.clear();
        PaletteAlpha.clear();
        HasTransparentColor = false;
        TransparentColor = png_color_16{};
        Rows.clear();
        RowPointers.clear();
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
};

PngPicture::PngPicture() : decoded_(std::make_unique<Decoded>()) {}
PngPicture::~PngPicture() = default;

bool PngPicture::LoadFromStream(MemoryStream& stream)
{
    loaded_ = false;
    crcsRight_ = false;
    decoded_->Forget();
    if (!PngChunksReachEnd(stream.Remaining()))
        return false;
    const std::uint64_t dataBytes = WalkPngChunks(stream.Remaining()).DataBytes;
    crcsRight_ = PngChunkCrcsRight(stream.Remaining());
    try {
        ReadGuard guard;
        if (!guard.info)
            return false;
        Decoded& picture = *decoded_;
        if (!ReadHeader(guard.png, guard.info, &stream, &picture.Header))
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

        picture.SizeRows();
        if (!ReadRows(guard.png, picture.RowPointers.data()))
            return false;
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

}  // namespace

bool PngPicture::ToBitmap(PixelBitmap& target, int /*minimumSide*/) const
{
    target.Clear();
    if (!loaded_)
        return false;
    const PngHeader& header = decoded_->Header;
    const int depth = header.bitDepth;
    const bool keyed = decoded_->HasTransparentColor;
    const int width = static_cast<int>(header.width);
    const int height = static_cast<int>(header.height);
    try {
        // Only a transparent colour leaves pixels unwritten below; they show white.
        if (keyed)
            FillWhite(target, width, height);
        else
            SizeForDecoding(target, width, height, width, height);
    } catch (...) {
        target.Clear();
        return false;
    }

    std::uint32_t palette[256];
    for (unsigned i = 0; i < 256; ++i) {
        // An index past the palette is shown black.
        unsigned r = 0, g = 0, b = 0, a = 255;
        if (i < decoded_->Palette.size()) {
            r = decoded_->Palette[i].red;
            g = decoded_->Palette[i].green;
            b = decoded_->Palette[i].blue;
        }
        if (i < decoded_->PaletteAlpha.size())
            a = decoded_->PaletteAlpha[i];
        palette[i] = OnWhite(r, g, b, a);
    }
    const png_color_16& key = decoded_->TransparentColor;

    for (png_uint_32 y = 0; y < header.height; ++y) {
        const std::uint8_t* row = decoded_->Rows.data() + static_cast<std::size_t>(y) * header.rowBytes;
        std::uint32_t* to = target.Pixels.data() + static_cast<std::size_t>(y) * header.width;
        for (std::size_t x = 0; x < header.width; ++x) {
            switch (header.colorType) {
            case PNG_COLOR_TYPE_PALETTE:
                to[x] = palette[Sample(row, x, depth) & 0xFF];
                break;
            case PNG_COLOR_TYPE_GRAY: {
                const unsigned v = Sample(row, x, depth);
                if (!(keyed && v == key.gray)) {
                    const unsigned g = To8Bit(v, depth);
                    to[x] = OnWhite(g, g, g, 255);
                }
                break;
            }
            case PNG_COLOR_TYPE_GRAY_ALPHA: {
                const unsigned g = To8Bit(Sample(row, 2 * x, depth), depth);
                to[x] = OnWhite(g, g, g, To8Bit(Sample(row, 2 * x + 1, depth), depth));
                break;
            }
            case PNG_COLOR_TYPE_RGB: {
                const unsigned r = Sample(row, 3 * x, depth), g = Sample(row, 3 * x + 1, depth),
                               b = Sample(row, 3 * x + 2, depth);
                if (!(keyed && r == key.red && g == key.green && b == key.blue))
                    to[x] = OnWhite(To8Bit(r, depth), To8Bit(g, depth), To8Bit(b, depth), 255);
                break;
            }
            case PNG_COLOR_TYPE_RGB_ALPHA:
                to[x] = OnWhite(To8Bit(Sample(row, 4 * x, depth), depth), To8Bit(Sample(row, 4 * x + 1, depth), depth),
                                To8Bit(Sample(row, 4 * x + 2, depth), depth),
                                To8Bit(Sample(row, 4 * x + 3, depth), depth));
                break;
            default:
                target.Clear();
                return false;
            }
        }
    }
    return true;
}

bool PngPicture::SaveToFile(const std::string& path) const
{
    if (!loaded_)
        return false;
    std::vector<std::uint8_t> bytes;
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
    return WriteWholeFile(path, bytes);
}
