// Restoring one find of a scan by its key, as a test asks for it.
#pragma once

#include "discovery/FoundImages.h"
#include "recovery/WriteFind.h"
#include "volume/Unit0.h"

#include <string>

// WriteFind of the entry of key in the kind's section into folder; Skipped when there is none.
inline WriteFindResult RestoreKey(const OpenVolume& volume, FoundImages& finds, ImageKind kind, const std::string& key,
                                  const std::string& folder)
{
    const FoundEntry* entry = finds.List().FindEntry(SectionName(kind), key);
    if (!entry)
        return WriteFindResult::Skipped;
    FindTarget target = FindTarget::IntoFolder(folder);
    WriteFindWork work;
    return WriteFind(volume, finds.Pictures(), kind, *entry, target, work);
}
