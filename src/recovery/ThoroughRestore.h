// Restoring a thorough find: exactly the picture's bytes as they lie on the volume (or in its
// file record), never re-encoded, under its original name where the file system kept one.
#pragma once

#include "discovery/ThoroughFinds.h"
#include "recovery/WriteFind.h"

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// Reads the find's bytes from volume into bytes: its extents in order, cut at Length,
// or its resident data. False when a read fails, the find is empty, or memory runs out.
bool ReadThoroughFindBytes(const OpenVolume& volume, const ThoroughFind& find, std::vector<std::uint8_t>& bytes);

// The name a find would like to be restored under: its original name made a plain file name
// ("/" and NUL become "_"), or "Image N.ext" when it has none or what is left is empty, "." or
// "..", or too long for a file name with room for a " (N)".
std::string ThoroughFileName(const ThoroughFind& find);

// name with " (n)" put before its extension: "IMG_1.JPG" -> "IMG_1 (2).JPG".
std::string NumberedFileName(std::string_view name, int n);

// The names one restore run has used, so that two finds of one name never replace each other.
struct RestoredNames {
    std::set<std::string> Used;
};

// Writes the find into folder under ThoroughFileName, or, when that name is taken in the folder
// or by an earlier file of this run, under the first free NumberedFileName from 2 on. Never
// replaces an existing file and never writes through a symbolic link. Skipped when the bytes
// cannot be read, WriteFailed when no file could be made.
WriteFindResult RestoreThoroughFind(const OpenVolume& volume, const ThoroughFind& find, const std::string& folder,
                                    RestoredNames& names, std::vector<std::uint8_t>& work);
