// quillory-cli's thorough mode: find --thorough and restore --thorough. The scan runs on one
// thread, the files found by name on --jobs threads; its finds print with their length, grade and original name, and restore as exactly
// their bytes under their original names.
#pragma once

#include "cli/TerminalScanHost.h"
#include "discovery/ThoroughFinds.h"
#include "recovery/RestoreTally.h"

#include <optional>
#include <string>

// The terminal host whose find lines carry thorough mode's columns: section, key, first cluster,
// WIDTHxHEIGHT, length in bytes, grade, original name (empty when unknown), tab-separated.
class ThoroughTerminalHost : public TerminalScanHost {
public:
    ThoroughTerminalHost(FoundImages& finds, const ThoroughFinds& thorough, bool printFinds)
        : TerminalScanHost(finds, printFinds), thorough_(thorough)
    {
    }

protected:
    std::string FindLine(ImageKind kind, std::string_view key, FoundCluster cluster, const PixelBitmap& picture) override;

private:
    const ThoroughFinds& thorough_;
};

// Empties finds and scans the prepared volume thoroughly into them and into thorough, until its
// end or a Ctrl-C stop; the named files are graded on jobs threads, with the same finds.
void ScanThoroughly(const OpenVolume& volume, TerminalScanHost& host, FoundImages& finds, ThoroughFinds& thorough, int jobs);

// quillory-cli find SOURCE --thorough: the exit status.
int RunThoroughFindCommand(const std::string& source, int jobs);

// Writes the thorough finds (of one kind only, if given) into folder in FoundList order, each as
// exactly its bytes under its original name or key, numbered on a clash; until done or a Ctrl-C
// stop request.
RestoreTally RestoreThoroughFinds(const OpenVolume& volume, const FoundImages& finds, const ThoroughFinds& thorough,
                                  std::optional<ImageKind> kind, const std::string& folder);
