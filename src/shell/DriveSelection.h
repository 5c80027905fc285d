// Which drive-list entry is selected after the list is built.
#pragma once

#include <cstddef>

// The first entry when there are two or more; none (-1) with one entry or none: a lone drive is
// not chosen for the user.
constexpr int InitialDriveSelection(std::size_t entries)
{
    return entries >= 2 ? 0 : -1;
}
