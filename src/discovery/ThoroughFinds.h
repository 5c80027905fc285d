// Thorough mode's finds: deleted picture files whose names and clusters survive, then pictures
// carved from every free cluster start and followed to their own end. Each find is also recorded
// in FoundImages exactly as a default find is, so counts, thumbnails and keys work unchanged.
#pragma once

#include "discovery/FindGrade.h"
#include "discovery/FoundImages.h"
#include "discovery/ImageKind.h"
#include "discovery/ScanHost.h"
#include "volume/DeletedFiles.h"
#include "volume/Unit0.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Longest picture thorough mode follows or reads by name; what lies past it is cut off.
inline constexpr std::uint64_t ThoroughPictureCap = std::uint64_t{64} << 20;

struct ThoroughFind {
    ImageKind Kind = ImageKind::Jpg;
    std::int32_t Number = 0;           // the N of its key "Image N.ext" in FoundList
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

// The finds of one thorough scan, per kind in the order found: the n-th of a kind is the one
// FoundList keys "Image n.ext", as long as FoundImages was emptied with it.
class ThoroughFinds {
public:
    void Clear();
    void Add(ThoroughFind find);

    const std::vector<ThoroughFind>& OfKind(ImageKind kind) const { return byKind_[static_cast<int>(kind)]; }
    // The find whose key carries number, or null.
    const ThoroughFind* Find(ImageKind kind, std::int32_t number) const;
    // The find keyed "Image N.ext" (as a result list caption reads), or null.
    const ThoroughFind* FindByKey(ImageKind kind, std::string_view key) const;
    std::size_t Count() const;

private:
    std::array<std::vector<ThoroughFind>, 3> byKind_;
};

// The key a thorough find is recorded under: "Image N.ext".
std::string ThoroughKey(const ThoroughFind& find);

// Scans a volume that PrepareFind made Ready, in thorough mode: first the deleted files whose
// entries or records survive and whose clusters are all still free, then every free cluster start
// not already taken by one of them. Each accepted picture is added to thorough first and then
// recorded in finds (RecordFind), so a FoundView call for it can look the record up. Emptying
// finds beforehand is the caller's, as for the default scan; thorough is emptied here.
// Pumps the host once per cluster walked and per file read, moves the gauge by clusters walked,
// and ends once a stop is confirmed. Reads volume only; never throws.
// With jobs above 1 the named files, and then the carved pictures, are graded on that many
// threads of their own while the calling one walks, pumps and records them in order: the finds
// are the same as with one.
void RunThoroughFind(const OpenVolume& volume, ScanHost& host, FoundImages& finds, ThoroughFinds& thorough,
                     int jobs = 1) noexcept;
