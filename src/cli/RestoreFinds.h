// quillory-cli restore's writing: every find of the scan, or every find of one kind, into a
// folder, on as many threads as asked. The files, names and counts are those one thread writes;
// only the order in which the files appear differs.
#pragma once

#include "discovery/FoundImages.h"
#include "recovery/RestoreTally.h"
#include "volume/Unit0.h"

#include <optional>
#include <string>

// Writes the finds in FoundList order (WriteFind: each as its entry says), until done or a Ctrl-C
// stop request; what was handed over before the stop is still written. With jobs above 1 that
// many threads read and write the finds (OrderedRestore); otherwise, or when no thread can be
// had, the calling thread writes them all.
RestoreTally RestoreFinds(const OpenVolume& volume, FoundImages& finds, std::optional<ImageKind> kind,
                          const std::string& folder, int jobs);
