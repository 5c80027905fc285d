// Fuzzes the three picture classes as a scan drives them: the input is a candidate run, decoded
// by each class from its start, then by the GIF and PNG classes one after the other on one
// stream; whatever loads is converted, drawn as a thumbnail and encoded again.
#include "imaging/GifPicture.h"
#include "imaging/JpegPicture.h"
#include "imaging/PngPicture.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace {

template <typename Picture>
void Exercise(Picture& picture, MemoryStream& stream)
{
    if (!picture.LoadFromStream(stream) || picture.Empty())
        return;
    PixelBitmap decoded;
    PixelBitmap thumbnail;
    FillWhite(thumbnail, 80, 80);
    if (picture.ToBitmap(decoded, 100))
        StretchDraw(decoded, thumbnail);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static JpegPicture jpeg;
    static GifPicture gif;
    static PngPicture png;
    const std::span<const std::uint8_t> bytes(data, size);

    MemoryStream stream;
    stream.Assign(bytes);
    Exercise(jpeg, stream);

    stream.SetPosition(0);
    Exercise(gif, stream);
    Exercise(png, stream);  // from where the GIF decoder stopped

    stream.SetPosition(0);
    Exercise(png, stream);

    // Re-encoding is part of Restore; /dev/null keeps the fuzzer off the disk.
    if (!gif.Empty()) {
        gif.Pack();
        gif.SaveToFile("/dev/null");
    }
    if (!png.Empty())
        png.SaveToFile("/dev/null");
    return 0;
}
