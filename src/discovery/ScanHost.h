// What a scan needs from the front end that drives it. The main window implements it with Qt,
// quillory-cli with a terminal progress bar; the scans know nothing else of either. No call may
// throw: a scan has no one to hand an exception to.
#pragma once

#include "discovery/Clusters.h"
#include "discovery/ImageKind.h"
#include "imaging/MemoryStream.h"

#include <cstdint>

class ScanHost {
public:
    virtual ~ScanHost() = default;

    // Handles whatever is pending (repaints, a Stop click, Ctrl-C), then returns. Runs once per
    // step of a scan, so it must stay cheap.
    virtual void PumpMessages() noexcept = 0;

    // False once a stop has been confirmed; the scan then does no further work.
    virtual bool OperationRunning() const noexcept = 0;

    // The gauge, 0 to 100 per cent; an advance moves it one point and stops at 100.
    virtual int GaugePercent() const noexcept = 0;
    virtual void AdvanceGauge() noexcept = 0;

    // Where the scan stands: done of total bytes of the volume's clusters. Called next to the
    // gauge test, once per step, for a front end that shows more than the gauge; ignored unless
    // overridden.
    virtual void ScanPosition(std::uint64_t /*done*/, std::uint64_t /*total*/) noexcept {}

    // Hands a candidate to the found-image list, which decodes it and records it when it
    // decodes. The stream holds the candidate's bytes from its first cluster to the end of the run.
    virtual void AddFoundImage(ImageKinds kinds, MemoryStream& stream, FoundCluster cluster) noexcept = 0;
};
