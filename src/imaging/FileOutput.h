// Writing a picture's bytes to a file, as Restore and Preview need it.
#pragma once

#include "imaging/PiecedBytes.h"

#include <cstdint>
#include <span>
#include <string>

// Creates path holding exactly bytes. The bytes go to a new hidden file in the same folder that is
// then renamed over the name, so an existing file or symbolic link of that name is replaced (the
// entry itself, never a link's target or another hard link of the file); a folder or other
// special file there is left alone. On any failure returns false, leaves the name as it was and
// removes the half-written file.
bool WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes);
// The same with bytes read a piece at a time as they are written; one that cannot be read fails
// the write.
bool WriteWholeFile(const std::string& path, const PiecedBytes& bytes);

// Creates path holding exactly bytes, only when nothing of that name exists (a symbolic link,
// even a dangling one, counts as existing and is never followed). exists tells that case apart
// from other failures; on any failure what was begun is removed.
bool WriteNewFile(const std::string& path, std::span<const std::uint8_t> bytes, bool& exists);
bool WriteNewFile(const std::string& path, const PiecedBytes& bytes, bool& exists);
