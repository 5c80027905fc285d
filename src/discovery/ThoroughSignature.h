// The start test of thorough mode: every cluster start is tried, and a picture is recognised by
// its own leading structure (any JPEG marker segment, not only JFIF), so camera photos are found.
#pragma once

#include "discovery/ImageKind.h"

#include <cstdint>
#include <optional>
#include <span>

// The kind of picture whose start lies at bytes[0] in thorough mode: JPEG = FF D8 followed by
// any valid marker segment start (FF E0..FF EF incl. Exif APP1, FF DB DQT, FF C0..FF C3/C5..C7/
// C9..CB/CD..CF SOF, FF C4 DHT, FF FE COM, FF DD DRI); PNG = the full 8-byte signature;
// GIF = "GIF87a" or "GIF89a". nullopt otherwise.
std::optional<ImageKind> ThoroughSignature(std::span<const std::uint8_t> bytes);
