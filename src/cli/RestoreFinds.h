// quillory-cli restore's writing: every find of the scan, or every find of one kind, into a
// folder, read on as many threads as asked. The files, names, counts and the order in which the
// files appear are those of one thread.
#pragma once

#include "discovery/FoundImages.h"
#include "recovery/RestoreTally.h"
#include "volume/Unit0.h"

#include <optional>
#include <string>

// Writes the finds in FoundList order (WriteFind: each as its entry says), until done or a Ctrl-C
// stop request, which ends the writing before the next find. With jobs above 1 that many threads
// read and encode the finds ahead while this thread writes them in order (OrderedRestore);
// otherwise, or when no thread can be had, this thread reads them too.
RestoreTally RestoreFinds(const OpenVolume& volume, FoundImages& finds, std::optional<ImageKind> kind,
                          const std::string& folder, int jobs);
