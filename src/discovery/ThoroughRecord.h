// What thorough mode knows of a find beyond its first cluster: exactly where its bytes lie, how
// long the picture is, how whole, its size and the name the file system kept. A found-list entry
// carries one when a thorough scan made the find; a default find and an entry read from
// FindList.txt carry none.
#pragma once

#include "volume/DeletedFiles.h"

#include <cstdint>
#include <string>
#include <vector>

// Longest picture thorough mode follows or reads by name; what lies past it is cut off.
inline constexpr std::uint64_t ThoroughPictureCap = std::uint64_t{64} << 20;

// The completeness grade of a carved picture, so that whole pictures can be told from damaged ones.
enum class FindGrade { Complete, Damaged };

struct ThoroughRecord {
    std::uint64_t FirstCluster = 0;    // 0 for a picture held inside an NTFS file record
    std::uint64_t Length = 0;          // the picture's bytes, from the start of its first extent
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    FindGrade Grade = FindGrade::Damaged;
    std::string OriginalName;          // as the file system kept it; empty when carved
    // Where the bytes lie, in order; a carved picture has one extent. The extents may hold more
    // than Length bytes: the picture is cut there.
    std::vector<FileExtent> Extents;
    // The bytes themselves when the file record held them (Extents then empty).
    std::vector<std::uint8_t> ResidentData;
};
