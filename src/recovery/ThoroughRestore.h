// Restoring a thorough find: exactly the picture's bytes as they lie on the volume (or in its
// file record), never re-encoded, under its original name where the file system kept one.
#pragma once

#include "discovery/ThoroughFinds.h"
#include "recovery/WriteFind.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// Reads the find's bytes from the volume in use into bytes: its extents in order, cut at Length,
// or its resident data. False when a read fails, the find is empty, or memory runs out.
bool ReadThoroughFindBytes(const ThoroughFind& find, std::vector<std::uint8_t>& bytes);

// The name a find would like to be restored under: its original name made a plain file name
// ("/", NUL and every other control character become "_"), or "Image N.ext" when it has none or
// what is left is empty, "." or "..", or too long for a file name with room for a " (N)".
std::string ThoroughFileName(const ThoroughFind& find);

// The name a find is shown under: as ThoroughFileName, but with the original name's control
// characters written visibly ("\x1b") rather than replaced, so that the user sees what was there.
std::string ThoroughCaption(const ThoroughFind& find);

// name with " (n)" put before its extension: "IMG_1.JPG" -> "IMG_1 (2).JPG".
std::string NumberedFileName(std::string_view name, int n);

// The names one restore run has used or found taken, so that two finds of one name never replace
// each other, and for each name the next number to try on a clash.
struct RestoredNames {
    std::unordered_set<std::string> Used;
    std::unordered_map<std::string, int> NextNumber;
};

// Writes the find into folder under ThoroughFileName, or, when that name is taken in the folder
// or by an earlier file of this run, under the first free NumberedFileName from 2 on; past a
// sensible number, under its "Image N.ext" and then that numbered, so that a folder-full of one
// name still takes every find. Never replaces an existing file and never writes through a
// symbolic link. Skipped when the bytes cannot be read, WriteFailed when no file could be made.
WriteFindResult RestoreThoroughFind(const ThoroughFind& find, const std::string& folder, RestoredNames& names,
                                    std::vector<std::uint8_t>& work);
