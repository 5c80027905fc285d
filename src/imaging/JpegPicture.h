// A JPEG picture: keeps the bytes it was loaded from and saves exactly those; decodes them with
// libjpeg-turbo when a bitmap is wanted.
#pragma once

#include "imaging/MemoryStream.h"
#include "imaging/PixelBitmap.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class JpegPicture {
public:
    // Takes every byte from the stream's position to its end and parses the header up to the
    // first scan. False (and empty) when the header cannot be parsed. A stream read piece by piece
    // is not copied: the picture reads it again (its source must outlive the picture's use, until
    // Clear or the next load).
    bool LoadFromStream(MemoryStream& stream);
    bool Empty() const;
    void Clear();
    int Width() const { return width_; }
    int Height() const { return height_; }

    // Decodes into target. When minimumSide > 0 the decoder may scale down as long as both pixel
    // sides stay at least minimumSide (or the picture's own size, if smaller). A truncated file
    // is a warning, not a failure; an error is. With readWholePicture the scans a small view
    // would pass over are decoded too and the markers are read up to EOI, so that LoadWarned()
    // also reports damage that does not show at the size decoded.
    bool ToBitmap(PixelBitmap& target, int minimumSide = 0, bool readWholePicture = false) const;

    // True when the last ToBitmap met damage it got past: libjpeg warned of corrupt or missing
    // data (corrupt data, data ending early, extraneous bytes before a marker). Warnings about
    // nothing but the header (an unknown JFIF revision or Adobe transform) are no damage.
    bool LoadWarned() const { return warned_; }

    // Writes exactly the loaded bytes, replacing an existing file. False when it cannot.
    bool SaveToFile(const std::string& path) const;
    // The bytes SaveToFile writes, into bytes. False when nothing is loaded.
    bool SaveToBytes(std::vector<std::uint8_t>& bytes) const;

private:
    std::vector<std::uint8_t> bytes_;
    std::optional<PiecedBytes> pieces_;   // instead of bytes_, for a stream read piece by piece
    int width_ = 0;
    int height_ = 0;
    mutable bool warned_ = false;
};
