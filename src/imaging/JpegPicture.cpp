#include "imaging/JpegPicture.h"

#include "imaging/FileOutput.h"
#include "imaging/PictureLimits.h"
#include "imaging/PictureStructure.h"

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE
#include <span>
#include <jpeglib.h>
#include <jerror.h>
#include <jpegint.h>  // the entropy decoder's methods: see LeaveOutUnusedScans

namespace {

// libjpeg reports errors through error_exit, which must not return: it jumps back to the setjmp
// of the small function that made the failing call.
struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void JumpOnError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

// Warnings that say nothing about the picture's data: an unknown JFIF revision or Adobe
// transform code, scan fields a sequential picture ignores, an ICC marker (read only on request)
// and more rows asked for than there are. Every other warning means corrupt or missing data
// (bad Huffman or arithmetic codes, a marker inside the data, a lost restart marker, bytes
// skipped before a marker, a scan refining coefficients no earlier scan set, the file's end).
bool WarningMeansDamage(int code)
{
    switch (code) {
    case JWRN_JFIF_MAJOR:
    case JWRN_ADOBE_XFORM:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_ICC:
    case JWRN_TOO_MUCH_DATA:
        return false;
    default:
        return true;
    }
}

// Warnings (a truncated or slightly damaged file) are never printed, never fatal; those that
// mean damage are counted.
void CountWarning(j_common_ptr info, int level)
{
    if (level < 0 && WarningMeansDamage(info->err->msg_code))
        ++info->err->num_warnings;
}

void PrintNothing(j_common_ptr) {}

// An in-memory source that notes when the data ran out. Like libjpeg's own memory source it then
// warns and supplies an end-of-image marker, so a truncated picture decodes.
// Bytes read piece by piece are handed over a copy at a time: the pieces themselves may be
// fetched again for a walk over the same bytes while libjpeg still reads from one.
struct MemorySource {
    jpeg_source_mgr manager;
    bool exhausted;
    const PiecedBytes* pieces;
    std::size_t next;   // the offset in pieces of the next copy
    std::uint8_t* copy;
};

constexpr std::size_t CopyBytes = std::size_t{64} << 10;

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

boolean FillInput(j_decompress_ptr info)
{
    static const JOCTET endOfImage[] = {0xFF, JPEG_EOI};
    auto* source = reinterpret_cast<MemorySource*>(info->src);
    if (source->pieces && source->next < source->pieces->size()) {
        std::span<const std::uint8_t> piece = source->pieces->From(source->next);
        if (!piece.empty()) {
            piece = piece.first(std::min(piece.size(), CopyBytes));
            std::copy(piece.begin(), piece.end(), source->copy);
            source->manager.next_input_byte = source->copy;
            source->manager.bytes_in_buffer = piece.size();
            source->next += piece.size();
            return TRUE;
        }
    }
    source->exhausted = true;
    WARNMS(info, JWRN_JPEG_EOF);
    source->manager.next_input_byte = endOfImage;
    source->manager.bytes_in_buffer = sizeof endOfImage;
    return TRUE;
}

void SkipInput(j_decompress_ptr info, long count)
{
    jpeg_source_mgr* source = info->src;
    while (count > static_cast<long>(source->bytes_in_buffer)) {
        count -= static_cast<long>(source->bytes_in_buffer);
        FillInput(info);
    }
    if (count > 0) {
        source->next_input_byte += count;
        source->bytes_in_buffer -= static_cast<std::size_t>(count);
    }
}

// The entropy decoder's own start of a scan, kept while ours stands in for it.
struct ScanStart {
    void (*startPass)(j_decompress_ptr) = nullptr;
};

// Owns one decompressor from creation to destruction, whatever happens in between.
struct Decompressor {
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    MemorySource source{};
    ScanStart scanStart{};
    std::vector<std::uint8_t> copy;   // MemorySource::copy, for bytes read piece by piece

    Decompressor()
    {
        info.err = jpeg_std_error(&errors.manager);
        errors.manager.error_exit = JumpOnError;
        errors.manager.emit_message = CountWarning;
        errors.manager.output_message = PrintNothing;
    }
    ~Decompressor() { jpeg_destroy_decompress(&info); }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;
};

struct DecodeOptions {
    int scaleNumerator = 8;  // of 8
    bool fast = false;
};

// The pixel layout of PixelBitmap (0xAARRGGBB in a 32-bit word) in libjpeg's terms.
constexpr J_COLOR_SPACE NativeArgb = std::endian::native == std::endian::little ? JCS_EXT_BGRA : JCS_EXT_ARGB;

// The functions below hold every setjmp of this file; they own no C++ objects, so the jump back
// skips no destructor.

bool ReadHeader(Decompressor* d, const std::uint8_t* data, std::size_t size, const PiecedBytes* pieces)
{
    if (setjmp(d->errors.jump))
        return false;
    jpeg_create_decompress(&d->info);
    // Progressive pictures keep all coefficients in memory; a header claiming a huge picture
    // then fails here instead of allocating without end.
    d->info.mem->max_memory_to_use = static_cast<long>(MaxDecoderBytes);
    d->source.manager.init_source = InitSource;
    d->source.manager.fill_input_buffer = FillInput;
    d->source.manager.skip_input_data = SkipInput;
    d->source.manager.resync_to_restart = jpeg_resync_to_restart;
    d->source.manager.term_source = TermSource;
    d->source.manager.next_input_byte = data;
    d->source.manager.bytes_in_buffer = size;
    d->source.exhausted = false;
    d->source.pieces = pieces;
    d->source.next = 0;
    d->source.copy = d->copy.data();
    d->info.src = &d->source.manager;
    return jpeg_read_header(&d->info, TRUE) == JPEG_HEADER_OK;
}

bool PrepareOutput(Decompressor* d, const DecodeOptions* options)
{
    if (setjmp(d->errors.jump))
        return false;
    jpeg_decompress_struct& info = d->info;
    // CMYK cannot be converted by libjpeg; it is converted row by row below.
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : NativeArgb;
    info.scale_num = static_cast<unsigned>(options->scaleNumerator);
    info.scale_denom = 8;
    if (options->fast) {
        info.dct_method = JDCT_IFAST;
        info.do_fancy_upsampling = FALSE;
        info.do_block_smoothing = FALSE;
    }
    jpeg_calc_output_dimensions(&info);
    return info.output_components == 4;
}

// True when every block after the end of the data decodes to mid grey (all its coefficients stay
// zero) and nothing later can change rows already produced: a single sequential scan converted
// to RGB. Camera photos are such pictures.
bool RestIsGreyAfterTheData(const jpeg_decompress_struct& info)
{
    const bool grey = info.jpeg_color_space == JCS_YCbCr || info.jpeg_color_space == JCS_GRAYSCALE ||
                      info.jpeg_color_space == JCS_RGB;
    return grey && info.out_color_space == NativeArgb && !info.progressive_mode &&
           info.comps_in_scan == info.num_components;
}

// The output row at which decoding may stop, given the rows produced by the time the data ran
// out: libjpeg reads at most one iMCU row ahead of its output, and upsampling looks one further,
// so three whole iMCU rows on everything left is grey.
JDIMENSION StopRow(const jpeg_decompress_struct& info, JDIMENSION rowAtEnd)
{
    const JDIMENSION rowsPerImcu = static_cast<JDIMENSION>(info.max_v_samp_factor * info.min_DCT_scaled_size);
    const JDIMENSION stop = (rowAtEnd / rowsPerImcu + 3) * rowsPerImcu;
    return std::min(stop, info.output_height);
}

// A truncated photo is mostly rows after its data, which libjpeg would still run through the
// whole pipeline only to produce grey: they are filled directly instead.
constexpr std::uint32_t MidGrey = 0xFF808080u;

// True when the one scan has no data left: the source ran dry, or the entropy decoder met a
// marker that ends the data for good. A restart marker does not (decoding resumes after it), nor
// does a code below SOF0, past which libjpeg searches for a restart marker; any other marker stays
// unread to the end of the scan. So a picture whose header claims a huge frame costs what its
// bytes hold, not what its frame would.
bool DataEnded(const Decompressor& d)
{
    if (d.source.exhausted)
        return true;
    const int marker = d.info.unread_marker;
    const bool restart = marker >= JPEG_RST0 && marker <= JPEG_RST0 + 7;
    return d.info.entropy->insufficient_data && marker >= 0xC0 && !restart;
}

bool DecodeRows(Decompressor* d, std::uint32_t* pixels)
{
    if (setjmp(d->errors.jump))
        return false;
    jpeg_decompress_struct& info = d->info;
    jpeg_start_decompress(&info);
    const bool mayStopEarly = RestIsGreyAfterTheData(info);
    JDIMENSION stop = info.output_height;
    JSAMPROW rows[16];
    while (info.output_scanline < stop) {
        const JDIMENSION first = info.output_scanline;
        const JDIMENSION count = std::min<JDIMENSION>(16, info.output_height - first);
        for (JDIMENSION i = 0; i < count; ++i)
            rows[i] = reinterpret_cast<JSAMPROW>(pixels + static_cast<std::size_t>(first + i) * info.output_width);
        if (jpeg_read_scanlines(&info, rows, count) == 0)
            return false;
        if (mayStopEarly && stop == info.output_height && DataEnded(*d))
            stop = StopRow(info, info.output_scanline);
    }
    const std::size_t done = static_cast<std::size_t>(info.output_scanline) * info.output_width;
    const std::size_t all = static_cast<std::size_t>(info.output_height) * info.output_width;
    std::fill(pixels + done, pixels + all, MidGrey);
    return true;
}

// A view of a progressive picture at 1/8 scale reduces every block of most components to one
// pixel, which only the block's DC coefficient decides (block smoothing, which would look at
// the others, is off for small views). Those components' AC coefficients come in scans of their
// own, and decoding them is most of the work; their pixels cannot change by it. Such a scan is
// passed over: the source moves straight to where the decoder would go on reading markers once
// the scan was done, the first marker after it that is neither a restart marker nor a stuffed
// 0xFF. Scan headers, tables and every other marker are still read and checked by libjpeg, and a
// bad scan header still fails in its start, so the picture is accepted or rejected as before and
// shows the same pixels.

bool ScanIsUnused(j_decompress_ptr info)
{
    return info->Ss > 0 && info->comps_in_scan == 1 && info->cur_comp_info[0]->DCT_scaled_size == 1;
}

// The entropy-coded data follows libjpeg's reading rules: 0xFF, any number of 0xFF fill bytes,
// then 0x00 for a data byte, a restart code, or any other code for a marker.
void MoveToNextMarker(jpeg_source_mgr* source)
{
    const JOCTET* p = source->next_input_byte;
    std::size_t left = source->bytes_in_buffer;
    while (left > 0) {
        if (*p != 0xFF) {
            ++p;
            --left;
            continue;
        }
        std::size_t fill = 1;
        while (fill < left && p[fill] == 0xFF)
            ++fill;
        if (fill == left) {
            // Only 0xFF to the end: the source's end-of-image marker follows, as it would.
            p += left;
            left = 0;
            break;
        }
        const JOCTET code = p[fill];
        if (code != 0x00 && (code < JPEG_RST0 || code > JPEG_RST0 + 7))
            break;
        p += fill + 1;
        left -= fill + 1;
    }
    source->next_input_byte = p;
    source->bytes_in_buffer = left;
}

boolean PassOverScan(j_decompress_ptr info, JBLOCKROW*)
{
    // The first block of the scan moves the source; the others, like those after the end of a
    // decoder's data, stay zero.
    if (!info->entropy->insufficient_data) {
        info->entropy->insufficient_data = TRUE;
        MoveToNextMarker(info->src);
    }
    return TRUE;
}

void StartScan(j_decompress_ptr info)
{
    static_cast<ScanStart*>(info->client_data)->startPass(info);
    if (ScanIsUnused(info))
        info->entropy->decode_mcu = PassOverScan;
}

// True when the picture has scans that PassOverScan may leave out at the output size chosen.
bool MayLeaveOutScans(const jpeg_decompress_struct& info)
{
    if (!info.progressive_mode || info.do_block_smoothing)
        return false;
    for (int i = 0; i < info.num_components; ++i)
        if (info.comp_info[i].DCT_scaled_size == 1)
            return true;
    return false;
}

// A progressive picture decoded as DecodeRows would, but read in buffered-image mode, which
// hands the scans to the entropy decoder only after jpeg_start_decompress: that lets StartScan
// stand in for the decoder's start of each scan.
bool DecodeLeavingOutUnusedScans(Decompressor* d, std::uint32_t* pixels)
{
    if (setjmp(d->errors.jump))
        return false;
    jpeg_decompress_struct& info = d->info;
    info.buffered_image = TRUE;
    jpeg_start_decompress(&info);
    d->scanStart.startPass = info.entropy->start_pass;
    info.client_data = &d->scanStart;
    info.entropy->start_pass = StartScan;
    int status = JPEG_SUSPENDED;
    do
        status = jpeg_consume_input(&info);
    while (status != JPEG_REACHED_EOI && status != JPEG_SUSPENDED);
    if (status == JPEG_SUSPENDED)
        return false;  // the memory source never suspends
    jpeg_start_output(&info, info.input_scan_number);
    JSAMPROW rows[16];
    while (info.output_scanline < info.output_height) {
        const JDIMENSION first = info.output_scanline;
        const JDIMENSION count = std::min<JDIMENSION>(16, info.output_height - first);
        for (JDIMENSION i = 0; i < count; ++i)
            rows[i] = reinterpret_cast<JSAMPROW>(pixels + static_cast<std::size_t>(first + i) * info.output_width);
        if (jpeg_read_scanlines(&info, rows, count) == 0)
            return false;
    }
    return true;
}

// After every row: reads the markers that follow the last scan up to EOI, where libjpeg notes
// data left over in a scan. Called only when every row was decoded.
bool ReadToEndOfImage(Decompressor* d)
{
    if (setjmp(d->errors.jump))
        return false;
    jpeg_finish_decompress(&d->info);
    return true;
}

// Adobe writes CMYK inverted (0 = full ink), which is what nearly every CMYK JPEG carries.
void CmykToArgb(std::uint32_t* pixels, std::size_t count, bool inverted)
{
    auto* bytes = reinterpret_cast<std::uint8_t*>(pixels);
    for (std::size_t i = 0; i < count; ++i) {
        unsigned c = bytes[4 * i], m = bytes[4 * i + 1], y = bytes[4 * i + 2], k = bytes[4 * i + 3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        const std::uint32_t r = (c * k + 127) / 255, g = (m * k + 127) / 255, b = (y * k + 127) / 255;
        pixels[i] = 0xFF000000u | (r << 16) | (g << 8) | b;
    }
}

// Progressive and multi-scan pictures keep every coefficient in memory until the last scan.
// Measured before the decoder starts, so that a huge header is refused without allocating.
bool CoefficientsFit(const jpeg_decompress_struct& info)
{
    if (!info.progressive_mode && info.comps_in_scan >= info.num_components)
        return true;
    std::uint64_t bytes = 0;
    for (int i = 0; i < info.num_components; ++i) {
        const jpeg_component_info& component = info.comp_info[i];
        bytes += std::uint64_t{component.width_in_blocks} * (component.height_in_blocks + component.v_samp_factor) *
                 sizeof(JBLOCK);
    }
    return bytes <= MaxDecoderBytes;
}

// Every block of a Huffman-coded scan costs bits: at least two in a sequential scan (a DC code and
// an end-of-block code, each of one bit or more) and one in a progressive DC scan, which every
// component's blocks pass through. So no whole picture holds more than 8 blocks per byte, and the
// bound below, twice that, is never met by one. A picture whose end (EOI) lies in its bytes and
// whose header claims more is a few bytes that cannot pay for their frame: decoding it would cost
// time and memory for the frame, not for the bytes, so it is refused. A cut-off picture is not
// judged by this bound (libjpeg decodes it, grey after its data; DecodeRows stops early on a
// single scan). Arithmetic coding spends less than a bit on a likely block, so it is not bounded
// here.
constexpr std::uint64_t MostBlocksPerByte = 16;

// A cut-off progressive or multi-scan picture cannot stop early: every coefficient is kept and
// every block goes through the output, so its cost follows its frame. It may have the blocks its
// bytes could hold, by the bound above, and this many more: a picture cut in its first scan still
// decodes up to some 11 megapixels (4:2:0), tens of milliseconds, whatever its bytes.
constexpr std::uint64_t FreeBlocksWhenCut = std::uint64_t{1} << 18;

template <typename Bytes>
bool BytesCanHoldFrame(const jpeg_decompress_struct& info, const Bytes& bytes)
{
    if (info.arith_code)
        return true;
    std::uint64_t blocks = 0;
    for (int i = 0; i < info.num_components; ++i)
        blocks += std::uint64_t{info.comp_info[i].width_in_blocks} * info.comp_info[i].height_in_blocks;
    const Framing framing = WalkJpegMarkers(bytes);
    if (framing.State == FramingState::Whole)
        return blocks <= MostBlocksPerByte * framing.End;
    const bool stopsEarly = !info.progressive_mode && info.comps_in_scan >= info.num_components;
    return stopsEarly || blocks <= MostBlocksPerByte * bytes.size() + FreeBlocksWhenCut;
}

// The smallest libjpeg scale (n/8) at which both sides stay at least minimumSide, or the
// picture's own side where that is smaller.
int ScaleFor(int width, int height, int minimumSide)
{
    const long long wantWidth = std::min(width, minimumSide);
    const long long wantHeight = std::min(height, minimumSide);
    for (int numerator = 1; numerator < 8; ++numerator) {
        const long long w = (static_cast<long long>(width) * numerator + 7) / 8;
        const long long h = (static_cast<long long>(height) * numerator + 7) / 8;
        if (w >= wantWidth && h >= wantHeight)
            return numerator;
    }
    return 8;
}

}  // namespace

bool JpegPicture::LoadFromStream(MemoryStream& stream)
{
    const auto bytes = stream.Remaining();
    const std::optional<PiecedBytes> pieces = stream.RemainingPieces();
    stream.Advance(stream.RemainingSize());
    Clear();
    if (pieces ? pieces->empty() : bytes.empty())
        return false;

    Decompressor d;
    if (pieces)
        d.copy.resize(CopyBytes);
    if (!(pieces ? ReadHeader(&d, nullptr, 0, &*pieces) : ReadHeader(&d, bytes.data(), bytes.size(), nullptr)))
        return false;
    if (d.info.image_width == 0 || d.info.image_height == 0 || d.info.image_width > MaxPictureSide ||
        d.info.image_height > MaxPictureSide)
        return false;
    try {
        if (pieces)
            pieces_ = pieces;
        else
            bytes_.assign(bytes.begin(), bytes.end());
    } catch (...) {
        return false;
    }
    width_ = static_cast<int>(d.info.image_width);
    height_ = static_cast<int>(d.info.image_height);
    return true;
}

bool JpegPicture::Empty() const
{
    return bytes_.empty() && !pieces_;
}

void JpegPicture::Clear()
{
    bytes_.clear();
    pieces_.reset();
    width_ = height_ = 0;
}

bool JpegPicture::ToBitmap(PixelBitmap& target, int minimumSide, bool readWholePicture) const
{
    target.Clear();
    warned_ = false;
    if (Empty())
        return false;

    if (std::uint64_t(width_) * std::uint64_t(height_) > MaxJpegPixels)
        return false;
    Decompressor d;
    if (pieces_)
        d.copy.resize(CopyBytes);
    if (!(pieces_ ? ReadHeader(&d, nullptr, 0, &*pieces_) : ReadHeader(&d, bytes_.data(), bytes_.size(), nullptr)) ||
        !CoefficientsFit(d.info) ||
        !(pieces_ ? BytesCanHoldFrame(d.info, *pieces_) : BytesCanHoldFrame(d.info, std::span(bytes_))))
        return false;
    DecodeOptions options;
    if (minimumSide > 0) {
        options.scaleNumerator = ScaleFor(width_, height_, minimumSide);
        options.fast = true;
    }
    if (!PrepareOutput(&d, &options))
        return false;
    const std::uint64_t outWidth = d.info.output_width;
    const std::uint64_t outHeight = d.info.output_height;
    if (outWidth == 0 || outHeight == 0 || outWidth * outHeight > MaxDecodedPixels)
        return false;

    // Every pixel is written below: by the decoder, or grey after the end of the data.
    try {
        SizeForFilling(target.Pixels, outWidth * outHeight, KeptPixelBytes);
    } catch (...) {
        target.Clear();
        return false;
    }
    // Passing over a scan moves through held bytes only.
    const bool decoded = !readWholePicture && !pieces_ && MayLeaveOutScans(d.info)
                             ? DecodeLeavingOutUnusedScans(&d, target.Pixels.data())
                             : DecodeRows(&d, target.Pixels.data());
    if (!decoded) {
        target.Clear();
        return false;
    }
    // A failure past the last row costs no pixel: it is damage, not a reason to reject.
    const bool readToEnd = !readWholePicture || d.info.output_scanline < d.info.output_height || ReadToEndOfImage(&d);
    warned_ = !readToEnd || d.errors.manager.num_warnings > 0;
    if (d.info.out_color_space == JCS_CMYK)
        CmykToArgb(target.Pixels.data(), target.Pixels.size(), d.info.saw_Adobe_marker);
    target.Width = width_;
    target.Height = height_;
    target.PixelWidth = static_cast<int>(outWidth);
    target.PixelHeight = static_cast<int>(outHeight);
    return true;
}

bool JpegPicture::SaveToFile(const std::string& path) const
{
    if (Empty())
        return false;
    if (pieces_) {
        std::vector<std::uint8_t> bytes;
        return SaveToBytes(bytes) && WriteWholeFile(path, bytes);
    }
    return WriteWholeFile(path, bytes_);
}

bool JpegPicture::SaveToBytes(std::vector<std::uint8_t>& bytes) const
{
    if (Empty())
        return false;
    try {
        if (!pieces_) {
            bytes = bytes_;
            return true;
        }
        MemoryStream stream;
        stream.AssignPieces(*pieces_);
        bytes.resize(pieces_->size());
        return stream.ReadInto(bytes.data(), bytes.size());
    } catch (...) {
        return false;
    }
    return true;
}
