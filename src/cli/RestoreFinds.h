// quillory-cli restore's writing: every find of the scan, or every find of one kind, into a
// folder, on as many threads as asked. The files are those one thread writes; only the order in
// which they appear differs.
#pragma once

#include "discovery/FoundImages.h"
#include "recovery/RestoreTally.h"
#include "volume/Unit0.h"

#include <optional>
#include <string>

// Writes the finds in FoundList order (WriteFind: each as its entry says), until done or a Ctrl-C
// stop request. jobs threads share the work (the calling one included); when threads cannot be
// had, or when the finds take their names as they are written (FindNamesDependOnOrder), the
// calling thread writes them all, in order.
RestoreTally RestoreFinds(const OpenVolume& volume, FoundImages& finds, std::optional<ImageKind> kind,
                          const std::string& folder, int jobs);
