// A JPEG picture: keeps the bytes it was loaded from and saves exactly those; decodes them with
// libjpeg-turbo when a bitmap is wanted.
#pragma once

#include "imaging/MemoryStream.h"
#include "imaging/PixelBitmap.h"

#include <cstdint>
#include <string>
#include <vector>

class JpegPicture {
public:
    // Takes every byte from the stream's position to its end and parses the header up to the
    // first scan. False (and empty) when the header cannot be parsed.
    bool LoadFromStream(MemoryStream& stream);
    bool Empty() const;
    int Width() const { return width_; }
    int Height() const { return height_; }

    // Decodes into target. When minimumSide > 0 the decoder may scale down as long as both pixel
    // sides stay at least minimumSide (or the picture's own size, if smaller). A truncated file
    // is a warning, not a failure; an error is.
    bool ToBitmap(PixelBitmap& target, int minimumSide = 0) const;

    // Writes exactly the loaded bytes, replacing an existing file. False when it cannot.
    bool SaveToFile(const std::string& path) const;

private:
    std::vector<std::uint8_t> bytes_;
    int width_ = 0;
    int height_ = 0;
};
