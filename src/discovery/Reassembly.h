// Gap carving: a JPEG or PNG whose bytes break before its end is looked for in fragments, the
// bifragment method applied fragment by fragment. The first fragment is kept; the next is tried
// at each cluster start within a bounded gap after each cluster boundary where the break may
// lie, and the split whose walk carries on furthest is kept. JPEG is checked by its Huffman
// codes, block counts and restart markers (JpegEntropyWalk), PNG by its chunk CRCs. GIF has
// nothing as cheap to check by and is left as it is.
#pragma once

#include "discovery/ImageKind.h"
#include "discovery/SplicedBytes.h"

#include <cstdint>
#include <optional>
#include <vector>

// How much work one picture may cost.
struct ReassemblyBounds {
    std::uint64_t MaxGapBytes = std::uint64_t{8} << 20;   // from a fragment's end to the next one's start
    std::uint32_t MaxTries = 4096;                        // splits tried, over all fragments
    std::uint32_t TriesAfterCarried = 256;                // more tries once a split carried on
    std::uint32_t MaxFragments = 8;
    std::uint64_t LookBackBytes = 16384;                  // JPEG: how far before the place damage shows a split is sought
    std::uint64_t CheckBytes = 32768;                     // how far past a split a try must walk to count
};

struct Reassembly {
    std::vector<AreaFragment> Fragments;   // two or more, in the picture's order
    std::uint64_t Length = 0;              // the picture's bytes, as far as the walk went
    bool EndFound = false;                 // the walk reached the picture's end marker
    bool Continuous = true;                // every splice shows the picture going on (JPEG: SceneContinuity.h)
};

// For a picture of kind starting at the area's first cluster whose bytes do not walk whole to
// its end, the fragments that carry it on furthest. nullopt when the kind is GIF or a JPEG this
// walk does not follow, when the bytes walk whole without a split, or when no split carries on.
// Reads the area as far as the tries go (within MaxGapBytes past the last fragment and what the
// area allows); never throws but for memory the area needs.
std::optional<Reassembly> ReassembleFragments(ImageKind kind, ClusterArea& area, const ReassemblyBounds& bounds = {});

// The bytes of the picture the fragments hold, Length of them; empty when the area holds fewer.
std::vector<std::uint8_t> ReassembledBytes(ClusterArea& area, const Reassembly& reassembly);

// True when the area holds all Length bytes of the picture the fragments hold (ReassembledBytes
// would give them), without copying them.
bool AreaHoldsReassembly(ClusterArea& area, const Reassembly& reassembly);
