// A find's thorough record written out: exactly the picture's bytes as they lie on the volume (or
// in its file record), never re-encoded, under its original name where the file system kept one.
// WriteFind uses these for every find that carries a record.
#pragma once

#include "discovery/ThoroughRecord.h"
#include "volume/Unit0.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Reads the record's bytes from volume into bytes: its extents in order, cut at Length, or its
// resident data. False when a read fails, the record is empty, or memory runs out.
bool ReadThoroughFindBytes(const OpenVolume& volume, const ThoroughRecord& record, std::vector<std::uint8_t>& bytes);

// The name a find would like to be restored under: its original name made a plain file name
// ("/" and NUL become "_"), or its key when it has none or what is left is empty, "." or "..", or
// too long for a file name with room for a " (N)".
std::string ThoroughFileName(const ThoroughRecord& record, std::string_view key);

// name with " (n)" put before its extension: "IMG_1.JPG" -> "IMG_1 (2).JPG".
std::string NumberedFileName(std::string_view name, int n);
