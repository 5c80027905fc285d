// Cluster ranges [first, end) that the thorough mode's finds hold; carving starts no picture
// inside them and a named file overlapping them is not recorded twice.
#pragma once

#include <cstdint>
#include <iterator>
#include <map>

class TakenClusters {
public:
    bool Overlaps(std::uint64_t first, std::uint64_t end) const
    {
        auto after = ranges_.lower_bound(end);   // first range starting at or past end
        if (after == ranges_.begin())
            return false;
        return std::prev(after)->second > first;
    }
    bool Contains(std::uint64_t cluster) const { return Overlaps(cluster, cluster + 1); }
    void Add(std::uint64_t first, std::uint64_t end) { ranges_.emplace(first, end); }

private:
    std::map<std::uint64_t, std::uint64_t> ranges_;
};
