// PNG chunks built and found byte by byte, for pictures no encoder writes.
#pragma once

#include "support/Files.h"

#include <cstddef>

// A PNG chunk of the given type around data, with its length and CRC.
Bytes PngChunk(const char* type, const Bytes& data);

// Byte offset of the first chunk of the given type in a PNG file, or 0.
std::size_t PngChunkAt(const Bytes& png, const char* type);
