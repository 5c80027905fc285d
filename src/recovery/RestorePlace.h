// Whether a restore folder, existing or still to be made, lies on the volume being scanned, so
// that restoring there would write to the very volume the finds are read from.
#pragma once

#include <string>

// FolderIsOnVolume for folder, or, while folder does not exist yet, for the nearest existing
// folder above it, where it would be made. False when source is empty or nothing can be examined.
bool RestoreFolderIsOnVolume(const std::string& folder, const std::string& source);
