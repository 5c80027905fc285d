// A PNG picture decoded with libpng, written out anew (losslessly) on save.
#pragma once

#include "imaging/MemoryStream.h"
#include "imaging/PixelBitmap.h"

#include <memory>
#include <string>

class PngPicture {
public:
    PngPicture();
    ~PngPicture();
    PngPicture(const PngPicture&) = delete;
    PngPicture& operator=(const PngPicture&) = delete;

    // Decodes from the stream's position; succeeds only when every chunk up to IEND is complete
    // and intact. Leaves the stream just past IEND. False (and empty) otherwise; a stream whose
    // chunks do not reach IEND is turned away before decoding, its position left where it was.
    bool LoadFromStream(MemoryStream& stream);
    bool Empty() const;
    int Width() const;
    int Height() const;

    bool ToBitmap(PixelBitmap& target, int minimumSide = 0) const;

    // True when the last load met damage libpng got past (a warning or a benign error, such as
    // a bad CRC of an ancillary chunk or extra image data).
    bool LoadWarned() const { return warned_; }

    // Re-encodes the decoded picture losslessly (fast compression: the same pixels, not the same
    // bytes as the original), replacing an existing file.
    bool SaveToFile(const std::string& path) const;
    // The bytes SaveToFile writes, into bytes. False when nothing is loaded or encoding fails.
    bool SaveToBytes(std::vector<std::uint8_t>& bytes) const;

private:
    struct Decoded;
    std::unique_ptr<Decoded> decoded_;  // always there; holds a picture only while loaded_
    bool loaded_ = false;
    bool warned_ = false;
};
