// A finds record written out as lines, so a whole record compares in one check.
#pragma once

#include "discovery/FoundList.h"

#include <string>
#include <vector>

// "Section\tKey\tCluster" lines, in key order per section.
inline std::vector<std::string> ListedFinds(const FoundList& list)
{
    std::vector<std::string> lines;
    for (const auto& section : list.Sections())
        for (const auto& entry : section.Entries)
            lines.push_back(section.Name + "\t" + entry.Key + "\t" + entry.Value);
    return lines;
}
