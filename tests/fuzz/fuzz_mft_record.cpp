// Fuzzes the NTFS file-record parser and the run-list decoder: the input is one file record as
// read from the MFT (any length; the parser refuses lengths that are no whole 512-byte blocks).
#include "volume/MftRecord.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> input(data, size);
    if (const auto file = ParseMftRecord(input)) {
        std::uint64_t clusters = 0;
        for (const MftRun& run : file->Runs)
            clusters += run.Clusters;
        if (file->HasData && !file->Resident && clusters > file->Clusters)
            std::abort();   // the runs never cover more than the list says
        if (file->Resident && file->ResidentData.size() != file->Size)
            std::abort();
    }
    // The same bytes as a run list, and through the lenient fix-ups of the bitmap load.
    DecodeMappingPairs(input, std::uint64_t{1} << 40);
    std::vector<std::uint8_t> copy(input.begin(), input.end());
    ApplyFixups(copy, false);
    return 0;
}
