// What following a picture to its end costs a thorough scan: FindPictureEnd over a multi-MB JPEG
// (MB/s), against a plain memchr for 0xFF over the same bytes, and the grade (decode at the
// latest-find view's size plus the whole-picture read) of the same picture, beside the default
// acceptance's decode of it.
//
//   picture_end_bench [JPEG]     default: a 4000x3000 photo-like JPEG made here with libjpeg
#include "discovery/FindGrade.h"
#include "discovery/PictureEnd.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <jpeglib.h>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Gradients with noise, so that the entropy-coded data is dense and holds many stuffed 0xFF.
Bytes MakePhoto(unsigned width, unsigned height)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 92, TRUE);
    jpeg_start_compress(&info, TRUE);
    // Only one scanline is held and handed over at a time: 12000 bytes for a 4000-pixel row, not
    // the whole picture.
    std::vector<JSAMPLE> row(width * 3);
    unsigned state = 1;
    while (info.next_scanline < height) {
        for (unsigned x = 0; x < width; ++x) {
            // A fixed-seed linear congruential step makes the picture the same every run. The
            // noise ranges from 0 to 31.
            state = state * 1103515245u + 12345u;
            const unsigned noise = (state >> 16) & 31;
            // Sums above 255 wrap through & 0xFF: a gradient of 240 plus noise of 20 gives 4. This
            // leaves sharp steps in an otherwise smooth ramp.
            row[3 * x] = static_cast<JSAMPLE>((x * 255 / width + noise) & 0xFF);
            row[3 * x + 1] = static_cast<JSAMPLE>((info.next_scanline * 255 / height + noise) & 0xFF);
            // x XOR the row number gives the third channel a fine pattern.
            row[3 * x + 2] = static_cast<JSAMPLE>(((x ^ info.next_scanline) + noise) & 0xFF);
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    Bytes bytes(out, out + size);
    // After jpeg_finish_compress, out and size describe the finished file, which has already been
    // copied into bytes.
    std::free(out);
    jpeg_destroy_compress(&info);
    return bytes;
}

double Seconds(std::chrono::steady_clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

template <typename Work>
double BestSeconds(int passes, Work work)
{
    // The best pass is kept, not the mean, so the figure is the least disturbed run.
    double best = 1e30;
    for (int i = 0; i < passes; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        best = std::min(best, Seconds(std::chrono::steady_clock::now() - start));
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    Bytes photo;
    if (argc > 1) {
        std::ifstream in(argv[1], std::ios::binary);
        // A file that cannot be opened reads as empty and is caught by the check below.
        photo.assign(std::istreambuf_iterator<char>(in), {});
    } else {
        photo = MakePhoto(4000, 3000);
    }
    if (photo.empty()) {
        std::fprintf(stderr, "no picture\n");
        return 1;
    }
    // Megabytes are decimal, so every MB/s figure divides by 1e6 bytes.
    const double megabytes = static_cast<double>(photo.size()) / 1e6;

    PictureEnd end;
    const double walk = BestSeconds(20, [&] { end = FindPictureEnd(ImageKind::Jpg, photo); });
    // Timings are reported only when the walk ends exactly at the last byte, so a given JPEG must
    // carry no trailing bytes.
    if (end.State != PictureEndState::Found || end.End != photo.size()) {
        std::fprintf(stderr, "the end was not found at the picture's end\n");
        return 1;
    }
    std::size_t marks = 0;
    const double scan = BestSeconds(20, [&] {
        marks = 0;
        // Counts every 0xFF byte with no parsing at all: the same bytes walked with the least
        // possible work per byte.
        for (const std::uint8_t* p = photo.data(); (p = static_cast<const std::uint8_t*>(
                                                        std::memchr(p, 0xFF, photo.data() + photo.size() - p)));
             ++p)
            ++marks;
    });

    auto pictures = std::make_unique<PictureObjects>();
    PixelBitmap decoded;
    std::optional<GradedPicture> graded;
    // Five passes here, against 20 for the walks above, since each pass decodes the picture.
    const double grade = BestSeconds(5, [&] { graded = GradePicture(*pictures, ImageKind::Jpg, photo, true, decoded); });

    MemoryStream stream;
    ImageKinds jpeg;
    jpeg.Add(ImageKind::Jpg);
    bool accepted = false;
    const double accept = BestSeconds(5, [&] {
        // The stream is assigned again in each pass, so every decode reads from the first byte.
        stream.Assign(photo);
        accepted = DecodeCandidate(*pictures, jpeg, stream, decoded);
    });

    std::printf("picture: %.2f MB, %zu bytes 0xFF\n", megabytes, marks);
    std::printf("FindPictureEnd:      %8.2f ms  %8.0f MB/s\n", walk * 1e3, megabytes / walk);
    std::printf("memchr 0xFF only:    %8.2f ms  %8.0f MB/s\n", scan * 1e3, megabytes / scan);
    // An empty optional means the grade rejected the picture. It prints as "rejected" with a size
    // of 0x0.
    std::printf("GradePicture:        %8.2f ms  %8.0f MB/s  (%s, %dx%d)\n", grade * 1e3, megabytes / grade,
                graded ? std::string(GradeName(graded->Grade)).c_str() : "rejected", graded ? graded->Width : 0,
                graded ? graded->Height : 0);
    std::printf("DecodeCandidate:     %8.2f ms  %8.0f MB/s  (the default acceptance, %s)\n", accept * 1e3,
                megabytes / accept, accepted ? "accepted" : "rejected");
    return 0;
}
