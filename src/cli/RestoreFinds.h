// quillory-cli restore's writing: every find of the scan, or every find of one kind, into a
// folder, on as many threads as asked. The files are those one thread writes; only the order in
// which they appear differs.
#pragma once

#include "discovery/FoundImages.h"
#include "recovery/RestoreTally.h"
#include "volume/Unit0.h"

#include <optional>
#include <string>

// Writes the finds in FoundList order, each under its key, until done or a Ctrl-C stop request.
// jobs threads share the work (the calling one included); when threads cannot be had, the calling
// thread writes them all.
RestoreTally RestoreFinds(const OpenVolume& volume, FoundImages& finds, std::optional<ImageKind> kind,
                          const std::string& folder, int jobs);
