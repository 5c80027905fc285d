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

    // True when the last load read every row and every chunk up to IEND with its CRC right.
    // libpng's warnings do not count: it warns of colour profiles and gamma it dislikes, and
    // of extra image data, none of which loses a pixel; a bad CRC of an ancillary chunk,
    // which libpng only warns of too, makes a loaded picture not whole.
    bool LoadWhole() const { return loaded_ && crcsRight_; }

    // Re-encodes the decoded picture losslessly (fast compression: the same pixels, not the same
    // bytes as the original), replacing an existing file.
    bool SaveToFile(const std::string& path) const;

private:
    struct Decoded;
    std::unique_ptr<Decoded> decoded_;  // always there; holds a picture only while loaded_
    bool loaded_ = false;
    bool crcsRight_ = false;
};
