// The test made at every cluster start of a run read from the volume: does a JPEG (JFIF), GIF or
// PNG begin here?
#pragma once

#include "discovery/ImageKind.h"

#include <cstddef>
#include <cstdint>
#include <optional>

struct SignatureMatch {
    std::size_t Offset = 0;   // byte offset of the first cluster that carries a signature
    ImageKinds Kinds;         // every kind whose signature that cluster carries
};

// Tests the start of each cluster of buffer (length bytes, whole clusters of clusterSize bytes)
// and returns the first that carries a signature; nothing for a cluster size of 0. Reads only the
// buffer; allocates nothing.
std::optional<SignatureMatch> FindSignature(const std::uint8_t* buffer, std::size_t length, std::size_t clusterSize);
