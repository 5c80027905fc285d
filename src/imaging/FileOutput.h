// Writing a picture's bytes to a file, as Restore and Preview need it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

// Creates path holding exactly bytes. The bytes go to a new hidden file in the same folder that is
// then renamed over the name, so an existing file or symbolic link of that name is replaced (the
// entry itself, never a link's target or another hard link of the file); a folder or other
// special file there is left alone. On any failure returns false, leaves the name as it was and
// removes the half-written file.
bool WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes);
