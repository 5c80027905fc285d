// What one accepted find costs: loading the candidate, decoding it for the 100x100 view and
// drawing the 80x80 thumbnail. A scan hands over only the run it read, so the photos are cut
// after 128 KiB, 512 KiB or 1 MiB, as a carved find usually is.
#include "imaging/GifPicture.h"
#include "imaging/JpegPicture.h"
#include "imaging/PngPicture.h"

#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#if __has_include(<benchmark/benchmark.h>)
#include <benchmark/benchmark.h>
// The benchmark build is used only when the benchmark header can be found. Without it, the plain
// main at the end times each cut photo with the steady clock instead.
#define QUILLORY_HAVE_BENCHMARK 1
#endif

namespace {

using Bytes = std::vector<std::uint8_t>;

// Smooth shapes plus fine texture and sensor-like noise: compresses about like a camera photo
// (3 to 4 bits per pixel at quality 90).
std::vector<std::uint8_t> PhotoPixels(int width, int height)
{
    // Three bytes per pixel, RGB interleaved row by row. The count is widened to size_t before
    // multiplying, so 4000x3000x3 = 36,000,000 stays exact.
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    std::uint32_t seed = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // A fixed seed and a linear congruential step make the pixels the same on every run,
            // and so every encoded photo.
            seed = seed * 1664525u + 1013904223u;
            // The top byte of the seed, taken mod 25 and shifted down by 12, gives noise from -12
            // to 12.
            const int noise = static_cast<int>((seed >> 24) % 25) - 12;
            const double u = double(x) / width, v = double(y) / height;
            const double texture = 40 * std::sin(x * 0.31 + std::sin(y * 0.05) * 4) * std::cos(y * 0.27);
            const double base[3] = {120 + 90 * std::sin(u * 7 + v * 3), 110 + 80 * std::cos(v * 5 - u * 2),
                                    100 + 70 * std::sin((u + v) * 4)};
            for (int c = 0; c < 3; ++c) {
                // Each channel weights the texture differently (0.6, 0.8, 1.0), so the three
                // channels are not copies of one another.
                const double value = base[c] + texture * (0.6 + 0.2 * c) + noise;
                // The sum can leave 0..255, for example 210 + 40 + 12 = 262 at a bright spot, so
                // it is clamped before the narrowing cast.
                rgb[(static_cast<std::size_t>(y) * width + x) * 3 + c] =
                    static_cast<std::uint8_t>(std::clamp(value, 0.0, 255.0));
            }
        }
    return rgb;
}

Bytes EncodeJpeg(int width, int height, bool progressive)
{
    const auto rgb = PhotoPixels(width, height);
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The standard error manager ends the process on a fatal libjpeg error, so a failed encode
    // stops the benchmark rather than returning.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the output buffer itself and sets out and size when compression finishes.
    // The bytes are copied out and the buffer is freed with free.
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    // TRUE keeps the quantization tables to baseline values at quality 90.
    jpeg_set_quality(&info, 90, TRUE);
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // libjpeg takes a non-const row pointer but only reads from it. Rows go over one at a time
        // in next_scanline order.
        JSAMPROW row = const_cast<JSAMPROW>(&rgb[static_cast<std::size_t>(info.next_scanline) * width * 3]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    Bytes bytes(out, out + size);
    jpeg_destroy_compress(&info);
    std::free(out);
    return bytes;
}

void AppendPng(png_structp png, png_bytep data, size_t length)
{
    // libpng calls this for each piece of output. The io pointer is the vector given to
    // png_set_write_fn, so each call appends in order.
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

Bytes EncodePng(int width, int height)
{
    auto rgb = PhotoPixels(width, height);
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // A null flush function is passed, since the output only grows a vector in memory.
    png_set_write_fn(png, &out, AppendPng, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, &rgb[static_cast<std::size_t>(y) * width * 3]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

struct Photo {
    std::string name;
    Bytes bytes;
};

const std::vector<Photo>& Photos()
{
    // Built once on the first call, then shared by every benchmark and by the plain main.
    static const std::vector<Photo> photos = [] {
        std::vector<Photo> all;
        // Two sizes, two kinds and three cuts make 12 photos. They come in the order 6 MP
        // baseline, 6 MP progressive, 12 MP baseline, 12 MP progressive, each cut at 128 KiB, 512
        // KiB and 1 MiB. DenseRange(0, 11) and the fixed index 2 below rely on this order.
        for (auto [width, height] : {std::pair{3000, 2000}, std::pair{4000, 3000}}) {
            for (bool progressive : {false, true}) {
                const Bytes whole = EncodeJpeg(width, height, progressive);
                for (std::size_t cut : {std::size_t{128} << 10, std::size_t{512} << 10, std::size_t{1} << 20}) {
                    // Megapixels are an integer division: 3000x2000 gives "6MP" and 4000x3000
                    // gives "12MP".
                    const std::string name = std::to_string(width * height / 1000000) + "MP " +
                                             (progressive ? "progressive" : "baseline") + " (" +
                                             std::to_string(whole.size() >> 10) + " KiB) cut at " +
                                             std::to_string(cut >> 10) + " KiB";
                    // When the whole photo is shorter than the cut, min keeps all of it, so that
                    // entry is the complete file.
                    all.push_back({name, Bytes(whole.begin(), whole.begin() + static_cast<long>(std::min(cut, whole.size())))});
                }
            }
        }
        return all;
    }();
    return photos;
}

// One find: load, decode for the view, draw the thumbnail.
bool DecodeFind(const Bytes& bytes, JpegPicture& picture, PixelBitmap& decoded, PixelBitmap& thumbnail)
{
    MemoryStream stream;
    stream.Assign(bytes);
    // The picture object is reused across calls. A failed load or decode returns false before the
    // thumbnail is drawn.
    if (!picture.LoadFromStream(stream) || !picture.ToBitmap(decoded, 100))
        return false;
    // The thumbnail must already be 80x80: callers fill it white once, outside the timing.
    StretchDraw(decoded, thumbnail);
    return true;
}

}  // namespace

#ifdef QUILLORY_HAVE_BENCHMARK

static void BM_JpegFind(benchmark::State& state)
{
    // The range argument, 0 to 11, picks one entry of Photos().
    const Photo& photo = Photos()[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(photo.name);
    JpegPicture picture;
    PixelBitmap decoded, thumbnail;
    FillWhite(thumbnail, 80, 80);
    for (auto _ : state)
        if (!DecodeFind(photo.bytes, picture, decoded, thumbnail))
            state.SkipWithError("decode failed");
    // Only the cut bytes handed to the decoder count, so the rate reported is per byte of the
    // candidate.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * photo.bytes.size()));
}
BENCHMARK(BM_JpegFind)->DenseRange(0, 11)->Unit(benchmark::kMillisecond);

static void BM_JpegFullDecode(benchmark::State& state)
{
    const Photo& photo = Photos()[2];  // 6 MP baseline, first MiB
    state.SetLabel(photo.name + ", full size");
    JpegPicture picture;
    MemoryStream stream;
    stream.Assign(photo.bytes);
    // Loading is outside the loop, so only the conversion to a bitmap, with no side given, is
    // timed.
    picture.LoadFromStream(stream);
    PixelBitmap decoded;
    for (auto _ : state)
        picture.ToBitmap(decoded);
}
BENCHMARK(BM_JpegFullDecode)->Unit(benchmark::kMillisecond);

static void BM_PngFind(benchmark::State& state)
{
    // Encoded once, on this benchmark's first run, and kept for every later run.
    static const Bytes png = EncodePng(800, 600);
    state.SetLabel("800x600 RGB PNG, " + std::to_string(png.size() >> 10) + " KiB");
    PngPicture picture;
    PixelBitmap decoded, thumbnail;
    FillWhite(thumbnail, 80, 80);
    for (auto _ : state) {
        // A fresh stream in each iteration makes every load start at the first byte.
        MemoryStream stream;
        stream.Assign(png);
        if (!picture.LoadFromStream(stream) || !picture.ToBitmap(decoded, 100))
            state.SkipWithError("decode failed");
        StretchDraw(decoded, thumbnail);
    }
}
BENCHMARK(BM_PngFind)->Unit(benchmark::kMillisecond);

static void BM_GifFind(benchmark::State& state)
{
    // Random 8-bit indices, written by hand as literal LZW codes: about the worst case for
    // GIF's compression, so the largest GIF that fits a given run.
    static const Bytes gif = [] {
        const int width = 640, height = 480;
        // The screen size is written low byte first, and a 256-entry colour table of three bytes
        // per entry follows.
        Bytes bytes = {'G', 'I', 'F', '8', '9', 'a', width & 0xFF, width >> 8, height & 0xFF, height >> 8, 0xF7, 0, 0};
        for (int i = 0; i < 256; ++i)
            bytes.insert(bytes.end(), {std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 7)});
        // The image's own size and position follow, covering the whole screen from 0,0, and then
        // the LZW minimum code size.
        bytes.insert(bytes.end(), {0x2C, 0, 0, 0, 0, width & 0xFF, width >> 8, height & 0xFF, height >> 8, 0, 8});
        // Uncompressed LZW: a clear code before every 254 literals keeps the code width at 9 bits.
        std::vector<std::uint8_t> data;
        std::uint32_t bits = 0;
        int count = 0;
        auto put = [&](unsigned code) {
            // Codes are packed least significant bit first. At most 7 bits wait in bits before a
            // put, so 7 + 9 = 16 bits never overflows the 32-bit holder.
            bits |= code << count;
            count += 9;
            while (count >= 8) {
                data.push_back(static_cast<std::uint8_t>(bits));
                bits >>= 8;
                count -= 8;
            }
        };
        std::uint32_t seed = 7;
        for (int i = 0; i < width * height; ++i) {
            // A clear code goes out at i = 0, 254, 508 and so on, 1210 times for 307200 pixels.
            if (i % 254 == 0)
                put(256);
            seed = seed * 1664525u + 1013904223u;
            put((seed >> 24) & 0xFF);
        }
        // The end code closes the stream, and the leftover 1 to 7 bits are flushed as one last
        // byte: 308411 codes of 9 bits make 346963 bytes.
        put(257);
        if (count > 0)
            data.push_back(static_cast<std::uint8_t>(bits));
        // The data goes out in sub-blocks of at most 255 bytes, each led by its length. Here
        // 346963 bytes make 1360 full blocks and one of 163.
        for (std::size_t at = 0; at < data.size(); at += 255) {
            const std::size_t n = std::min<std::size_t>(255, data.size() - at);
            bytes.push_back(static_cast<std::uint8_t>(n));
            bytes.insert(bytes.end(), data.begin() + static_cast<long>(at), data.begin() + static_cast<long>(at + n));
        }
        // A zero-length block ends the image data and the trailer byte ends the file. The whole
        // file comes to 349118 bytes, labelled 340 KiB.
        bytes.insert(bytes.end(), {0, 0x3B});
        return bytes;
    }();
    state.SetLabel("640x480 GIF, " + std::to_string(gif.size() >> 10) + " KiB");
    GifPicture picture;
    PixelBitmap decoded, thumbnail;
    FillWhite(thumbnail, 80, 80);
    for (auto _ : state) {
        MemoryStream stream;
        stream.Assign(gif);
        if (!picture.LoadFromStream(stream) || !picture.ToBitmap(decoded, 100))
            state.SkipWithError("decode failed");
        StretchDraw(decoded, thumbnail);
    }
}
BENCHMARK(BM_GifFind)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

#else

// One untimed call comes first, so first-use costs stay out of the average. The result is then the
// mean over the given rounds, in milliseconds.
static double MillisecondsPerFind(const Bytes& bytes, int rounds)
{
    JpegPicture picture;
    PixelBitmap decoded, thumbnail;
    FillWhite(thumbnail, 80, 80);
    DecodeFind(bytes, picture, decoded, thumbnail);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i)
        DecodeFind(bytes, picture, decoded, thumbnail);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / rounds;
}

int main()
{
    // Each photo is timed over 20 finds, and its name is padded to 50 columns so the times line
    // up.
    for (const Photo& photo : Photos())
        std::printf("%-50s %7.2f ms per find\n", photo.name.c_str(), MillisecondsPerFind(photo.bytes, 20));
    return 0;
}

#endif
