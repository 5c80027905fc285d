#include "shell/ThumbnailPacking.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr int HeaderBytes = 4;     // width and height, 16 bits each, little-endian
constexpr int LargestSide = 4096;  // far above any thumbnail; bounds what a packing may ask for
constexpr int Channels = 3;        // red, green, blue: their shifts within the 0xAARRGGBB pixel
constexpr int Shifts[Channels] = {16, 8, 0};

// The median edge predictor: the left or upper neighbour across an edge, their gradient
// elsewhere; written as the median of the three, which needs no branches. Always within 0..255,
// so a residue taken modulo 256 gives the value back.
int Predict(int left, int up, int upLeft)
{
    return std::max(std::min(left, up), std::min(std::max(left, up), left + up - upLeft));
}

// Calls take(x, prediction) for every x of one row of a channel, in order; above is null for the
// first row, and neighbours outside the image count as 0. take may store the sample at x: the
// predictions read only samples before it.
template <typename Take>
void PredictRow(const std::uint8_t* row, const std::uint8_t* above, int width, Take take)
{
    if (!above) {
        take(0, 0);
        for (int x = 1; x < width; ++x)
            take(x, row[x - 1]);
        return;
    }
    take(0, above[0]);
    for (int x = 1; x < width; ++x)
        take(x, Predict(row[x - 1], above[x], above[x - 1]));
}

// A deflater kept for the next thumbnail: making one allocates and clears a quarter megabyte.
class Deflater {
public:
    Deflater()
    {
        // Huffman coding alone: on residues, which seldom repeat, matching strings saves little
        // and costs four times the time.
        ready_ = deflateInit2(&stream_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, MAX_WBITS, 8, Z_HUFFMAN_ONLY) == Z_OK;
    }
    ~Deflater()
    {
        if (ready_)
            deflateEnd(&stream_);
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // Deflates input into out, of compressBound's size; the bytes written, or 0 when it failed.
    std::size_t Deflate(const std::vector<std::uint8_t>& input, std::uint8_t* out, std::size_t room)
    {
        if (!ready_ || deflateReset(&stream_) != Z_OK)
            return 0;
        stream_.next_in = const_cast<Bytef*>(input.data());
        stream_.avail_in = static_cast<uInt>(input.size());
        stream_.next_out = out;
        stream_.avail_out = static_cast<uInt>(room);
        return deflate(&stream_, Z_FINISH) == Z_STREAM_END ? stream_.total_out : 0;
    }

private:
    z_stream stream_{};
    bool ready_ = false;
};

} // namespace

QByteArray PackThumbnail(const QImage& image)
{
    const int width = image.width();
    const int height = image.height();
    if (image.isNull() || image.format() != QImage::Format_RGB32 || width > LargestSide || height > LargestSide)
        return {};
    const std::size_t samples = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<std::uint8_t> residues(samples * Channels);
    std::vector<std::uint8_t> plane(samples);
    for (int channel = 0; channel < Channels; ++channel) {
        for (int y = 0; y < height; ++y) {
            const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            std::uint8_t* row = plane.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
            for (int x = 0; x < width; ++x)
                row[x] = static_cast<std::uint8_t>(pixels[x] >> Shifts[channel]);
        }
        std::uint8_t* out = residues.data() + samples * static_cast<std::size_t>(channel);
        const std::uint8_t* above = nullptr;
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* row = plane.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
            PredictRow(row, above, width, [&](int x, int predicted) { *out++ = static_cast<std::uint8_t>(row[x] - predicted); });
            above = row;
        }
    }

    const std::size_t room = compressBound(static_cast<uLong>(residues.size()));
    QByteArray packed(HeaderBytes + static_cast<qsizetype>(room), Qt::Uninitialized);
    auto* out = reinterpret_cast<std::uint8_t*>(packed.data());
    out[0] = static_cast<std::uint8_t>(width);
    out[1] = static_cast<std::uint8_t>(width >> 8);
    out[2] = static_cast<std::uint8_t>(height);
    out[3] = static_cast<std::uint8_t>(height >> 8);
    thread_local Deflater deflater;
    const std::size_t deflated = deflater.Deflate(residues, out + HeaderBytes, room);
    if (deflated == 0)
        return {};
    packed.resize(HeaderBytes + static_cast<qsizetype>(deflated));
    packed.squeeze();
    return packed;
}

QImage UnpackThumbnail(const QByteArray& packed)
{
    if (packed.size() <= HeaderBytes)
        return {};
    const auto* in = reinterpret_cast<const std::uint8_t*>(packed.constData());
    // Offset 0: width; offset 2: height.
    const int width = in[0] | in[1] << 8;
    const int height = in[2] | in[3] << 8;
    if (width <= 0 || height <= 0 || width > LargestSide || height > LargestSide)
        return {};
    const std::size_t samples = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<std::uint8_t> residues(samples * Channels);
    uLongf inflated = static_cast<uLongf>(residues.size());
    if (uncompress(residues.data(), &inflated, in + HeaderBytes, static_cast<uLong>(packed.size() - HeaderBytes)) != Z_OK
        || inflated != residues.size())
        return {};

    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    // Restored in place, row after row: a prediction reads only samples restored before it.
    for (int channel = 0; channel < Channels; ++channel) {
        std::uint8_t* row = residues.data() + samples * static_cast<std::size_t>(channel);
        const std::uint8_t* above = nullptr;
        for (int y = 0; y < height; ++y, above = row, row += width)
            PredictRow(row, above, width, [&](int x, int predicted) { row[x] = static_cast<std::uint8_t>(row[x] + predicted); });
    }
    const std::uint8_t* red = residues.data();
    const std::uint8_t* green = red + samples;
    const std::uint8_t* blue = green + samples;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = qRgb(*red++, *green++, *blue++);
    }
    return image;
}
