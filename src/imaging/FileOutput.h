// Writing a picture's bytes to a file, as Restore and Preview need it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

// Creates path holding exactly bytes, replacing an existing file or a symbolic link of that name
// (the link itself, never its target); a folder or other special file there is left alone.
// On any failure returns false and removes what it had begun to write, so no half-written
// picture is left behind.
bool WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes);

// Creates path holding exactly bytes, only when nothing of that name exists (a symbolic link,
// even a dangling one, counts as existing and is never followed). exists tells that case apart
// from other failures; on any failure what was begun is removed.
bool WriteNewFile(const std::string& path, std::span<const std::uint8_t> bytes, bool& exists);
