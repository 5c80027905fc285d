// Where a picture ends: follows the structure of a JPEG, PNG or GIF from its first byte to its
// own end marker, so that a carved picture is cut exactly after its last byte.
#pragma once

#include "discovery/ImageKind.h"

#include <cstddef>
#include <cstdint>
#include <span>

enum class PictureEndState { Found, NeedMore, Broken };

struct PictureEnd {
    PictureEndState State = PictureEndState::Broken;
    std::size_t End = 0;   // Found: offset just past the picture's last byte
};

// Walks the structure of the picture of kind starting at bytes[0]: JPEG marker segments by their
// lengths (so an Exif thumbnail's EOI inside APP1 does not end it), entropy-coded data to the EOI
// of the main image (RSTn and FF00 stuffing skipped; FF D9 ends it); PNG chunks by length to
// IEND and its CRC; GIF blocks (header, colour tables, extensions and image data sub-block
// chains) to the trailer 0x3B. NeedMore when bytes end before the picture does; Broken when the
// structure is invalid. Reads only inside bytes; never throws; linear in bytes.size().
PictureEnd FindPictureEnd(ImageKind kind, std::span<const std::uint8_t> bytes);
