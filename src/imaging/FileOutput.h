// Writing a picture's bytes to a file, as Restore and Preview need it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

// Creates path (replacing an existing file) holding exactly bytes. On any failure returns false
// and removes what it had begun to write, so no half-written picture is left behind.
bool WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes);
