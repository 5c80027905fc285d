// A GIF picture decoded with giflib: all frames with their extensions, rendered for views from
// the first frame, written out anew on save.
#pragma once

#include "imaging/MemoryStream.h"
#include "imaging/PixelBitmap.h"

#include <memory>
#include <string>

// What a load keeps of the frames' pixels: every frame's (for a save), the first frame's (for a
// bitmap), or none. Every frame is decoded and checked alike.
enum class GifKeep { EveryFrame, FirstFrame, Nothing };

class GifPicture {
public:
    GifPicture();
    ~GifPicture();
    GifPicture(const GifPicture&) = delete;
    GifPicture& operator=(const GifPicture&) = delete;

    // Decodes from the stream's position; succeeds only when every frame up to the trailer is
    // complete. Leaves the stream just past the trailer. False (and empty) otherwise; a stream
    // whose blocks do not reach the trailer is turned away before decoding, its position left
    // where it was.
    bool LoadFromStream(MemoryStream& stream, GifKeep keep = GifKeep::EveryFrame);
    bool Empty() const;
    int Width() const;
    int Height() const;

    // The first frame rendered over the logical screen; false after a load that kept no frame. When minimumSide > 0, a screen that is
    // mostly background (over a megapixel and over four times the frame) may be sampled down
    // as long as both pixel sides stay at least minimumSide; a screen kept at full size then
    // holds only the rows the small views read (the others zero, costing no memory).
    bool ToBitmap(PixelBitmap& target, int minimumSide = 0) const;

    // A single frame without a global colour table gets its frame's table as the global one.
    void Pack();

    // Encodes all frames and their extensions into a new file, replacing an existing one. Needs
    // an EveryFrame load.
    bool SaveToFile(const std::string& path) const;
    // The bytes SaveToFile writes, into bytes. False when nothing is loaded or encoding fails.
    bool SaveToBytes(std::vector<std::uint8_t>& bytes) const;

private:
    struct Decoded;
    std::unique_ptr<Decoded> decoded_;
};
