// A find's thorough record written out: exactly the picture's bytes as they lie on the volume (or
// in its file record), never re-encoded, under its original name where the file system kept one.
// WriteFind uses these for every find that carries a record.
#pragma once

#include "discovery/ThoroughRecord.h"
#include "recovery/WriteFind.h"
#include "volume/Unit0.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Reads the record's bytes from volume into bytes: its extents in order, cut at Length, or its
// resident data. False when a read fails, the record is empty, or memory runs out.
bool ReadThoroughFindBytes(const OpenVolume& volume, const ThoroughRecord& record, std::vector<std::uint8_t>& bytes);

// The name a find would like to be restored under: its original name made a plain file name
// ("/", NUL and every other control character become "_"), or its key when it has none or what
// is left is empty, "." or "..", or too long for a file name with room for a " (N)".
std::string ThoroughFileName(const ThoroughRecord& record, std::string_view key);

// The name a find is shown under: as ThoroughFileName, but with the original name's control
// characters written visibly ("\x1b") rather than replaced, so that the user sees what was there.
std::string ThoroughCaption(const ThoroughRecord& record, std::string_view key);

// name with " (n)" put before its extension: "IMG_1.JPG" -> "IMG_1 (2).JPG".
std::string NumberedFileName(std::string_view name, int n);

// Writes bytes into folder under wanted, or, when that name is taken in the folder or by an
// earlier file of this run, under the first free NumberedFileName from 2 on; past a sensible
// number, under key and then key numbered, so that a folder-full of one name still takes every
// find. Never replaces an existing file and never writes through a symbolic link. WriteFailed
// when no file could be made.
WriteFindResult WriteUnderFreeName(const std::string& wanted, const std::string& key, const std::string& folder,
                                   RestoredNames& names, std::span<const std::uint8_t> bytes);
// The same with bytes read a piece at a time as they are written.
WriteFindResult WriteUnderFreeName(const std::string& wanted, const std::string& key, const std::string& folder,
                                   RestoredNames& names, const PiecedBytes& bytes);
