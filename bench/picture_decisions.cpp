// Prints, for every file given (folders are walked), what the three picture classes decide about
// it and what they make of it: the scan's decode of every set of kinds on one stream, with the
// size and a digest of the bitmap, and the restore's load and save with a digest of the bytes
// written (for a PNG, of the pixels the written file decodes to). Run over the same inputs by two
// builds, the outputs must be equal line for line: compare_decisions.sh does that. It uses only
// what every version of the picture classes offers, so it builds against an older tree too.
//
//   picture_decisions PATH...
#include "imaging/GifPicture.h"
#include "imaging/JpegPicture.h"
#include "imaging/MemoryStream.h"
#include "imaging/PixelBitmap.h"
#include "imaging/PngPicture.h"
#include "imaging/ViewFit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <type_traits>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::uint64_t Digest(const void* data, std::size_t size, std::uint64_t hash = 14695981039346656037ull)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    for (std::size_t i = 0; i < size; ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

std::string Describe(const PixelBitmap& bitmap)
{
    char text[96];
    std::snprintf(text, sizeof text, "%dx%d@%dx%d:%016llx", bitmap.Width, bitmap.Height, bitmap.PixelWidth,
                  bitmap.PixelHeight,
                  static_cast<unsigned long long>(Digest(bitmap.Pixels.data(), bitmap.Pixels.size() * 4)));
    return text;
}

// What a scan's views show of its decode: the 80x80 thumbnail as it is stretched, and the rows of
// the bitmap the latest-find view's bilinear fit reads (two around each sample, one more each
// side). A decoder may leave the other rows of a large bitmap empty.
std::string DescribeShown(const PixelBitmap& bitmap)
{
    PixelBitmap thumbnail;
    FillWhite(thumbnail, 80, 80);
    StretchDraw(bitmap, thumbnail);
    const int height = bitmap.PixelHeight;
    const int width = bitmap.PixelWidth;
    const int drawn = FitInView(bitmap.Width, bitmap.Height, 100).Height;
    std::vector<bool> read(static_cast<std::size_t>(std::max(height, 0)), false);
    for (int i = 0; i < drawn && height > 0; ++i) {
        const long long row = static_cast<long long>(std::floor((i + 0.5) * height / drawn - 0.5));
        for (long long r = row - 1; r <= row + 2; ++r)
            read[static_cast<std::size_t>(std::clamp<long long>(r, 0, height - 1))] = true;
    }
    std::uint64_t rows = 14695981039346656037ull;
    for (int y = 0; y < height; ++y)
        if (read[static_cast<std::size_t>(y)])
            rows = Digest(bitmap.Pixels.data() + static_cast<std::size_t>(y) * width, static_cast<std::size_t>(width) * 4, rows);
    char text[128];
    std::snprintf(text, sizeof text, "%dx%d@%dx%d:thumbnail %016llx:view %016llx", bitmap.Width, bitmap.Height,
                  bitmap.PixelWidth, bitmap.PixelHeight,
                  static_cast<unsigned long long>(Digest(thumbnail.Pixels.data(), thumbnail.Pixels.size() * 4)),
                  static_cast<unsigned long long>(rows));
    return text;
}

std::vector<std::uint8_t> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Pictures {
    JpegPicture Jpeg;
    GifPicture Gif;
    PngPicture Png;
};

// A scan's load: a PNG keeps only the rows its views read, a GIF its first frame's pixels. Built
// against a tree whose picture
// classes load only whole pictures, with -DPICTURE_DECISIONS_WHOLE_LOADS.
template <typename Picture>
bool ScanLoad(Picture& picture, MemoryStream& stream)
{
#ifndef PICTURE_DECISIONS_WHOLE_LOADS
    if constexpr (std::is_same_v<Picture, PngPicture>)
        return picture.LoadFromStream(stream, PngKeep::ShownRows);
    if constexpr (std::is_same_v<Picture, GifPicture>)
        return picture.LoadFromStream(stream, GifKeep::FirstFrame);
#endif
    return picture.LoadFromStream(stream);
}

template <typename Picture>
bool DecodeInto(Picture& picture, MemoryStream& stream, PixelBitmap& bitmap, int minimumSide)
{
    return ScanLoad(picture, stream) && !picture.Empty() && picture.ToBitmap(bitmap, minimumSide) && !bitmap.Empty();
}

// The scan's decode of one candidate: JPG, GIF, PNG in that order, one stream, no rewinding.
std::string ScanDecision(Pictures& pictures, const std::vector<std::uint8_t>& bytes, unsigned kinds)
{
    MemoryStream stream;
    stream.Assign(bytes);
    PixelBitmap bitmap;
    bool accepted = true;
    if (accepted && (kinds & 1))
        accepted = DecodeInto(pictures.Jpeg, stream, bitmap, 100);
    if (accepted && (kinds & 2))
        accepted = DecodeInto(pictures.Gif, stream, bitmap, 100);
    if (accepted && (kinds & 4))
        accepted = DecodeInto(pictures.Png, stream, bitmap, 100);
    return accepted ? DescribeShown(bitmap) : "-";
}

// What a restore writes: the bytes (JPEG, GIF) or the pixels they decode to (PNG, re-encoded).
template <typename Picture>
std::string RestoreDecision(Picture& picture, const std::vector<std::uint8_t>& bytes, const std::string& scratch,
                            bool pixelsOnly)
{
    MemoryStream stream;
    stream.Assign(bytes);
    if (!picture.LoadFromStream(stream) || picture.Empty())
        return "-";
    PixelBitmap full;
    const std::string shown = picture.ToBitmap(full, 0) ? Describe(full) : "no-bitmap";
    if constexpr (requires { picture.Pack(); })
        picture.Pack();
    if (!picture.SaveToFile(scratch))
        return shown + ",not-written";
    const auto written = ReadAll(scratch);
    if (!pixelsOnly) {
        char text[32];
        std::snprintf(text, sizeof text, ",%016llx", static_cast<unsigned long long>(Digest(written.data(), written.size())));
        return shown + text;
    }
    Picture again;
    MemoryStream back;
    back.Assign(written);
    PixelBitmap reloaded;
    if (!again.LoadFromStream(back) || !again.ToBitmap(reloaded, 0))
        return shown + ",unreadable";
    return shown + "," + Describe(reloaded);
}

void Report(Pictures& pictures, const fs::path& path, const std::string& scratch)
{
    const auto bytes = ReadAll(path.string());
    std::string line = path.string();
    for (unsigned kinds = 1; kinds <= 7; ++kinds)
        line += "\t" + ScanDecision(pictures, bytes, kinds);
    line += "\tjpg " + RestoreDecision(pictures.Jpeg, bytes, scratch, false);
    line += "\tgif " + RestoreDecision(pictures.Gif, bytes, scratch, false);
    line += "\tpng " + RestoreDecision(pictures.Png, bytes, scratch, true);
    std::printf("%s\n", line.c_str());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: picture_decisions PATH...\n");
        return 2;
    }
    std::vector<fs::path> files;
    for (int i = 1; i < argc; ++i) {
        if (fs::is_directory(argv[i])) {
            for (const auto& entry : fs::recursive_directory_iterator(argv[i]))
                if (entry.is_regular_file())
                    files.push_back(entry.path());
        } else {
            files.emplace_back(argv[i]);
        }
    }
    std::sort(files.begin(), files.end());
    const std::string scratch = (fs::temp_directory_path() / ("picture_decisions." + std::to_string(::getpid()))).string();
    // One set of picture objects for all inputs, as a scan reuses them.
    Pictures pictures;
    for (const auto& file : files)
        Report(pictures, file, scratch);
    fs::remove(scratch);
    return 0;
}
