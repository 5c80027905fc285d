// Where a picture ends: follows the structure of a JPEG, PNG or GIF from its first byte to its
// own end marker, so that a carved picture is cut exactly after its last byte.
#pragma once

#include "discovery/ImageKind.h"
#include "imaging/PiecedBytes.h"

#include <cstddef>
#include <cstdint>
#include <span>

enum class PictureEndState { Found, NeedMore, Broken };

struct PictureEnd {
    PictureEndState State = PictureEndState::Broken;
    std::size_t End = 0;   // Found: offset just past the picture's last byte
    std::size_t Reached = 0;   // how far the walk read: End, where it broke, or bytes.size()
};

// Walks the structure of the picture of kind starting at bytes[0] with the walk its picture class
// checks it by (imaging/PictureStructure.h), so that a picture is cut where its decoder stops
// reading: JPEG marker segments and entropy-coded data to EOI, PNG chunks to IEND, GIF blocks to
// the trailer. NeedMore when bytes end before the picture does; Broken when the structure is
// invalid. Reads only inside bytes; never throws; linear in bytes.size().
PictureEnd FindPictureEnd(ImageKind kind, std::span<const std::uint8_t> bytes);
// The same walk over bytes read piece by piece.
PictureEnd FindPictureEnd(ImageKind kind, const PiecedBytes& bytes);
