// A PNG picture decoded with libpng, written out anew (losslessly) on save.
#pragma once

#include "imaging/MemoryStream.h"
#include "imaging/PixelBitmap.h"

#include <memory>
#include <string>

// What a load keeps of the decoded picture: every row (for a save or a whole bitmap), only the
// rows the small views read, or nothing but the size.
enum class PngKeep { WholePicture, ShownRows, Nothing };

class PngPicture {
public:
    PngPicture();
    ~PngPicture();
    PngPicture(const PngPicture&) = delete;
    PngPicture& operator=(const PngPicture&) = delete;

    // Decodes from the stream's position; succeeds only when every chunk up to IEND is complete
    // and intact. Leaves the stream just past IEND. False (and empty) otherwise; a stream whose
    // chunks do not reach IEND is turned away before decoding, its position left where it was.
    // Every mode decodes and checks every row alike; all but WholePicture read one row at a
    // time and hold only the rows they keep.
    bool LoadFromStream(MemoryStream& stream, PngKeep keep = PngKeep::WholePicture);
    bool Empty() const;
    int Width() const;
    int Height() const;

    // The whole picture after a WholePicture load. After a load that kept less, only a bitmap
    // for small views (minimumSide > 0): full size, holding the rows those views read and zero
    // elsewhere, the zero rows costing no memory. False otherwise.
    bool ToBitmap(PixelBitmap& target, int minimumSide = 0) const;

    // True when the last load met damage libpng got past (a warning or a benign error, such as
    // a bad CRC of an ancillary chunk or extra image data).
    bool LoadWarned() const { return warned_; }

    // True when the last load read every row and every chunk up to IEND with its CRC right.
    // libpng's warnings do not count: it warns of colour profiles and gamma it dislikes, and
    // of extra image data, none of which loses a pixel; a bad CRC of an ancillary chunk,
    // which libpng only warns of too, makes a loaded picture not whole.
    bool LoadWhole() const { return loaded_ && crcsRight_; }

    // Re-encodes the decoded picture losslessly (fast compression: the same pixels, not the same
    // bytes as the original), replacing an existing file. Needs a WholePicture load.
    bool SaveToFile(const std::string& path) const;
    // The bytes SaveToFile writes, into bytes. False when nothing is loaded or encoding fails.
    bool SaveToBytes(std::vector<std::uint8_t>& bytes) const;

    // Empty again, the memory of the decoded picture given back.
    void Clear();

private:
    struct Decoded;
    std::unique_ptr<Decoded> decoded_;  // always there; holds a picture only while loaded_
    bool loaded_ = false;
    bool warned_ = false;
    bool crcsRight_ = false;
};
