// What a restore run adds up to, and the folder it writes into: shared by the window's Restore
// over the selected list items and quillory-cli's restore over all finds.
#pragma once

#include "recovery/WriteFind.h"

#include <cstdint>
#include <string>

struct RestoreTally {
    std::int32_t Restored = 0;    // files written
    std::int32_t Skipped = 0;     // no find under the caption, or data that does not decode
    std::int32_t NotWritten = 0;  // decoded, but the file could not be written

    void Count(WriteFindResult result);
};

// Creates the last level of folder when it does not exist yet, as a restore does before it asks
// anything. True when folder is a directory afterwards; a missing parent is not created.
bool CreateRestoreFolder(const std::string& folder);
