// How much work the thorough scan may do: bytes walked by the end walks, read by name and handed
// to the decoders, kept linear in the volume's free space whatever its content. A volume whose
// clusters all chain on into each other (or whose entries all claim the same stretch) would
// otherwise make every candidate walk and decode up to the picture cap again.
#pragma once

#include "discovery/FreeClusters.h"

#include <algorithm>
#include <cstdint>

// What one byte of free space pays for, in each of the two passes.
inline constexpr std::uint64_t WorkPerFreeByte = 8;

// The carving walk starts with this much in hand (at most WorkPerFreeByte times the free space),
// so that the first pictures of a volume may be followed to the cap before the walk has earned it.
inline constexpr std::uint64_t CarvingHeadStartBytes = std::uint64_t{128} << 20;

// The whole scan stays within this many times the free bytes: the named pass its own
// WorkPerFreeByte for the files and as much again for what it reads past them (fragments, the
// picture carved from a file's first cluster), the carving walk its head start and
// WorkPerFreeByte per free byte it passes, and three clusters more, which a candidate may walk
// and decode ahead of what it earns.
// (On threads the walk goes on past a picture before it is graded, and goes back when it did not
// grade: what it threw away is kept to an eighth of the walk's own work, and one going back, more.)
inline constexpr std::uint64_t MostWorkPerFreeByte = 4 * WorkPerFreeByte + 3;

// What the two passes did, in bytes; for the tests and the fuzzer.
struct ThoroughWork {
    std::uint64_t FreeBytes = 0;
    std::uint64_t Named = 0;
    std::uint64_t Carving = 0;
    std::uint64_t Speculated = 0;   // walked, read and graded on threads ahead of a picture, then thrown away
};

// The free bytes of space: the clusters it marks free times their size.
std::uint64_t CountFreeBytes(const FreeClusters& space);

// A credit of bytes of work: earned, spent, and what is left. A copy is a snapshot that can be
// put back when work is undone.
class WorkBudget {
public:
    void Earn(std::uint64_t bytes) { earned_ += bytes; }
    void Spend(std::uint64_t bytes) { spent_ += bytes; }
    std::uint64_t Left() const { return earned_ > spent_ ? earned_ - spent_ : 0; }
    std::uint64_t Spent() const { return spent_; }

private:
    std::uint64_t earned_ = 0;
    std::uint64_t spent_ = 0;
};
