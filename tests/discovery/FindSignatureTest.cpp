/*
 * Checks FindSignature on runs of clusters built in memory. Each case fills a run with a filler
 * byte, writes marks at chosen byte offsets, and expects one of two results: the offset of the
 * first cluster whose start carries a mark, with every kind found there, or no match. A second
 * test uses one-byte clusters and cut-short lengths to check that a mark counts only when all its
 * bytes lie inside the buffer.
 */
#include "discovery/FindSignature.h"

#include "KindSet.h"
#include "support/Files.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

const Bytes Jfif = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0};
const Bytes Exif = {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x10, 'E', 'x', 'i', 'f', 0};
const Bytes Gif89 = {'G', 'I', 'F', '8', '9', 'a'};
const Bytes Png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
const Bytes PngDamaged = {0x00, 'P', 'N', 'G', 0x00, 0x00, 0x00, 0x00};
const Bytes GifJfi = {'G', 'I', 'F', '8', '7', 'a', 'J', 'F', 'I'};

} // namespace

TEST(FindSignature, FirstClusterThatCarriesAMark)
{
    // One scan: the run is ClusterSize times Clusters bytes, Offset is the expected match (nullopt
    // for none) and Kinds the kinds expected at it.
    struct Case {
        const char* What;
        std::size_t ClusterSize;
        std::size_t Clusters;
        std::vector<std::pair<std::size_t, Bytes>> Marks;   // byte offset, bytes
        std::optional<std::size_t> Offset;
        ImageKinds Kinds;
    };
    const Case cases[] = {
        {"GIF89a in cluster 5 of 32", 4096, 32, {{5 * 4096, Gif89}}, 5 * 4096, Kinds({ImageKind::Gif})},
        {"clusters 3 and 7: cluster 3 only", 2048, 32, {{3 * 2048, Png}, {7 * 2048, Jfif}}, 3 * 2048, Kinds({ImageKind::Png})},
        {"JFIF at 6", 512, 4, {{0, Jfif}}, 0, Kinds({ImageKind::Jpg})},
        {"Exif is not looked for", 512, 4, {{0, Exif}}, std::nullopt, {}},
        {"PNG without its 0x89", 4096, 2, {{4096, PngDamaged}}, 4096, Kinds({ImageKind::Png})},
        {"GIF and JFI in one cluster", 4096, 2, {{4096, GifJfi}}, 4096, Kinds({ImageKind::Gif, ImageKind::Jpg})},
        {"not at a cluster start", 4096, 4, {{512, Jfif}, {4096 + 100, Gif89}}, std::nullopt, {}},
        {"one cluster, mark in the last", 4096, 1, {{0, Bytes(4090, 0)}, {4090, Gif89}}, std::nullopt, {}},
        {"one cluster only", 512, 1, {{0, Png}}, 0, Kinds({ImageKind::Png})},
        {"lower-case letters", 512, 3, {{512, {'g', 'i', 'f'}}, {1024, {0, 'p', 'n', 'g'}}}, std::nullopt, {}},
        {"last cluster of the run", 512, 64, {{63 * 512, Gif89}}, 63 * 512, Kinds({ImageKind::Gif})},
        {"nothing at all", 4096, 32, {}, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // 0x5A fills every byte no mark covers, so unmarked clusters carry nothing the scan looks
        // for; marks are copied in list order, so a later one overwrites an earlier one where they
        // overlap.
        Bytes run(c.ClusterSize * c.Clusters, 0x5A);
        for (const auto& [offset, bytes] : c.Marks)
            std::copy(bytes.begin(), bytes.end(), run.begin() + static_cast<std::ptrdiff_t>(offset));
        const auto match = FindSignature(run.data(), run.size(), c.ClusterSize);
        // Presence is asserted first, so a missing or unexpected match stops the case before
        // Offset or Kinds are read.
        ASSERT_EQ(match.has_value(), c.Offset.has_value());
        if (match) {
            EXPECT_EQ(match->Offset, *c.Offset);
            EXPECT_EQ(match->Kinds, c.Kinds);
        }
    }
}

// A damaged boot sector can give clusters smaller than a mark; the test stays inside the buffer.
TEST(FindSignature, TinyClustersStayInsideTheBuffer)
{
    // With 1-byte clusters every offset is a cluster start; "GI" at offset 1 has no F inside the
    // 3-byte buffer, while the 4-byte buffer holds "GIF" at 1.
    const Bytes run = {'x', 'G', 'I'};
    EXPECT_FALSE(FindSignature(run.data(), run.size(), 1).has_value());
    const Bytes gif = {'x', 'G', 'I', 'F'};
    const auto match = FindSignature(gif.data(), gif.size(), 1);
    ASSERT_TRUE(match.has_value());
    EXPECT_EQ(match->Offset, 1u);
    EXPECT_FALSE(FindSignature(gif.data(), 0, 1).has_value());
    // No cluster size, no test.
    EXPECT_FALSE(FindSignature(gif.data(), gif.size(), 0).has_value());
}
