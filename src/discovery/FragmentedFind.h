// Gap carving on the volume: a picture whose bytes from its first cluster on do not grade
// complete is looked for in fragments (Reassembly.h) over the clusters after it, and graded
// again put together. Thorough mode's two passes share it.
#pragma once

#include "discovery/FindGrade.h"
#include "discovery/FreeClusters.h"
#include "discovery/Reassembly.h"
#include "discovery/TakenClusters.h"
#include "volume/DeletedFiles.h"
#include "volume/Unit0.h"

#include <cstdint>
#include <optional>
#include <vector>

// The bounds thorough mode carves gaps with; the README states them.
ReassemblyBounds ThoroughReassemblyBounds();

struct FragmentedFind {
    std::vector<FileExtent> Extents;   // the fragments, cut to Length
    std::uint64_t Length = 0;
    GradedPicture Graded{};
    PixelBitmap Decoded;
};

// The picture of kind starting at firstCluster, put together from the free clusters after it
// (none that taken holds, when given), when that grades better than contiguous did (nullopt:
// it did not grade at all): complete, or at all where contiguous did not. Reads the volume only
// as far as the bounds allow and a third of budget (the bytes read are walked and decoded too);
// adds the bytes read twice and those decoded to work. Never throws.
std::optional<FragmentedFind> FindFragments(const OpenVolume& volume, const FreeClusters& space,
                                            const TakenClusters* taken, ImageKind kind, std::uint64_t firstCluster,
                                            std::optional<FindGrade> contiguous, PictureObjects& pictures,
                                            std::uint64_t budget, std::uint64_t& work) noexcept;
