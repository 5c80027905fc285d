// The lost first letter of a deleted 8.3 name, told by the names beside it: cameras name their
// photos by a fixed prefix and a running number (IMG_0041.JPG, DSCN0041.JPG, P1010041.JPG), so
// a folder's other entries of the same pattern say what the deleted one began with.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The 11 name bytes of a short entry (base padded to 8, extension padded to 3), as stored.
using ShortNameBytes = std::array<std::uint8_t, 11>;

// For each of lost (deleted entries' names; their first byte means nothing), the first byte
// taken from the known names of the same folder, or nullopt. A known name fits a lost one when
// both bases are as long, the extensions the same, both end in a running number (digits) and
// agree from their second byte up to where both go on in digits only, sharing at least that
// second byte; its own first byte must be a letter or digit. Where the fitting names disagree
// on it, nullopt. Takes n log n time in the names given.
std::vector<std::optional<std::uint8_t>> FirstLettersFromNeighbours(std::span<const ShortNameBytes> lost,
                                                                    std::span<const ShortNameBytes> known);
