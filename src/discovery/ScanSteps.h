// Steps that the FAT and NTFS scans share: the gauge rule and handing a candidate to the host.
#pragma once

#include "discovery/FindSignature.h"
#include "discovery/ScanHost.h"
#include "imaging/MemoryStream.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <span>

// The gauge follows the true percentage one point per step, so it trails when steps jump ahead.
inline void StepGauge(ScanHost& host, std::uint64_t done, std::uint64_t total)
{
    const std::uint64_t percent = done * 100 / total;
    if (percent != static_cast<std::uint64_t>(host.GaugePercent()))
        host.AdvanceGauge();
}

// StepGauge for every step from first to last in turn, in as many calls as the gauge moves.
inline void StepGaugeThrough(ScanHost& host, std::uint64_t first, std::uint64_t last, std::uint64_t total)
{
    std::uint64_t done = first;
    while (done <= last) {
        const int gauge = host.GaugePercent();
        if (done * 100 / total != static_cast<std::uint64_t>(gauge)) {
            host.AdvanceGauge();
            // A full gauge stays full: the steps left would change nothing.
            if (host.GaugePercent() == gauge)
                return;
            ++done;
            continue;
        }
        // The next step whose percentage differs from the gauge's.
        const std::uint64_t next = (static_cast<std::uint64_t>(gauge) + 1) * total / 100 +
                                   ((static_cast<std::uint64_t>(gauge) + 1) * total % 100 != 0 ? 1 : 0);
        done = std::max(done + 1, next);
    }
}

// Most of a large disk is in use, and a walk that stepped through it one position at a time,
// pumping and reporting at each, would take minutes where reading the free space takes seconds.
// From a position that is not free, the walk passes over the positions after it that are not
// free either, up to last and at most AllocatedStretch of them, with the gauge steps and position
// report they would have had. Returns the last position passed over.
constexpr std::uint64_t AllocatedStretch = std::uint64_t{1} << 16;

template <typename PositionFree>
std::uint64_t PassAllocated(ScanHost& host, std::uint64_t position, std::uint64_t last, std::uint64_t total,
                            std::uint64_t positionBytes, PositionFree free)
{
    const std::uint64_t end = std::min(last, position + AllocatedStretch);
    std::uint64_t passed = position;
    while (passed < end && !free(passed + 1))
        ++passed;
    if (passed == position)
        return position;
    StepGaugeThrough(host, position + 1, passed, total);
    host.ScanPosition(passed * positionBytes, total * positionBytes);
    return passed;
}

// After a confirmed stop a walk only runs out to its end, pumping: a stretch per pump.
inline std::uint64_t PassStopped(std::uint64_t position, std::uint64_t last)
{
    return position >= last ? position : std::min(last, position + AllocatedStretch - 1);
}

// Offers the candidate at match.Offset of run to the host as the bytes from there to the end of
// the run. Without memory for the copy the candidate is dropped; the scan goes on.
inline void OfferCandidate(ScanHost& host, MemoryStream& stream, std::span<const std::uint8_t> run,
                           const SignatureMatch& match, FoundCluster cluster) noexcept
{
    try {
        stream.Assign(run.subspan(match.Offset));
    } catch (const std::bad_alloc&) {
        return;
    }
    host.AddFoundImage(match.Kinds, stream, cluster);
}
