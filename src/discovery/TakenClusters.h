// Cluster ranges [first, end) that the thorough mode's finds hold; carving starts no picture
// inside them and a named file overlapping them is not recorded twice.
//
// A damaged find holds its clusters past the first on a guess only (a FAT file's size, a fragment
// search that went wrong): a complete picture that a deleted entry finds there is still recorded.
// Those clusters are held, but not surely.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>

class TakenClusters {
public:
    bool Overlaps(std::uint64_t first, std::uint64_t end) const { return Overlapping(held_, first, end); }
    bool Contains(std::uint64_t cluster) const { return Overlaps(cluster, cluster + 1); }
    // Held by a complete find, or the first cluster of any find.
    bool SurelyOverlaps(std::uint64_t first, std::uint64_t end) const { return Overlapping(sure_, first, end); }

    void Add(std::uint64_t first, std::uint64_t end)
    {
        Merge(held_, first, end);
        Merge(sure_, first, end);
    }
    void AddGuessed(std::uint64_t first, std::uint64_t end) { Merge(held_, first, end); }

private:
    using Ranges = std::map<std::uint64_t, std::uint64_t>;

    static bool Overlapping(const Ranges& ranges, std::uint64_t first, std::uint64_t end)
    {
        auto after = ranges.lower_bound(end);   // first range starting at or past end
        if (after == ranges.begin())
            return false;
        return std::prev(after)->second > first;
    }

    // Kept disjoint, so that the one range before a point is the only one that can cover it.
    static void Merge(Ranges& ranges, std::uint64_t first, std::uint64_t end)
    {
        if (first >= end)
            return;
        auto at = ranges.upper_bound(first);
        if (at != ranges.begin() && std::prev(at)->second >= first) {
            --at;
            first = at->first;
            end = std::max(end, at->second);
            at = ranges.erase(at);
        }
        while (at != ranges.end() && at->first <= end) {
            end = std::max(end, at->second);
            at = ranges.erase(at);
        }
        ranges.emplace(first, end);
    }

    Ranges held_;
    Ranges sure_;
};
