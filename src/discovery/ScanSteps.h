// Steps that the FAT and NTFS scans share: the gauge rule and handing a candidate to the host.
#pragma once

#include "discovery/FindSignature.h"
#include "discovery/ScanHost.h"
#include "imaging/MemoryStream.h"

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
