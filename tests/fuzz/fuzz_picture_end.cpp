// Fuzzes the start test and the end-of-picture walk of thorough mode: every kind is walked over
// the input, which must end inside it, and a found end must be stable: the bytes up to it give
// the same end, and any shorter prefix needs more.
#include "discovery/PictureEnd.h"
#include "discovery/ThoroughSignature.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    (void)ThoroughSignature(bytes);
    for (const ImageKind kind : AllImageKinds) {
        const PictureEnd end = FindPictureEnd(kind, bytes);
        if (end.State != PictureEndState::Found)
            continue;
        if (end.End == 0 || end.End > size)
            std::abort();
        const PictureEnd again = FindPictureEnd(kind, bytes.first(end.End));
        if (again.State != PictureEndState::Found || again.End != end.End)
            std::abort();
        if (FindPictureEnd(kind, bytes.first(end.End - 1)).State != PictureEndState::NeedMore)
            std::abort();
        if (FindPictureEnd(kind, bytes.first(end.End / 2)).State != PictureEndState::NeedMore)
            std::abort();
    }
    return 0;
}
