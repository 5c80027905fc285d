/*
 * Builds a graded find's record and gives the thorough passes their shared services: stop checks
 * that pump the host, a gauge that only moves forward, and recording a find into Finds under the
 * cluster KeptCluster gives for its first cluster.
 */
#include "discovery/ThoroughContext.h"

#include "discovery/FindGrade.h"

#include <algorithm>
#include <memory>
#include <utility>

ThoroughFind GradedFind(ImageKind kind, std::uint64_t firstCluster, std::uint64_t length, const GradedPicture& graded)
{
    ThoroughFind find;
    find.Kind = kind;
    find.Record.FirstCluster = firstCluster;
    find.Record.Length = length;
    find.Record.Width = graded.Width;
    find.Record.Height = graded.Height;
    find.Record.Grade = graded.Grade;
    return find;
}

bool ThoroughContext::Stopped()
{
    Host.PumpMessages();
    return !Host.OperationRunning();
}

void ThoroughContext::GaugeAt(std::uint64_t done)
{
    // The total is the named files' bytes plus every cluster's bytes; with no named bytes and 1000
    // clusters of 4096, it is 4,096,000, and a done of 2,048,000 gives 50.
    const std::uint64_t total = NamedBytes + (Space.End() - Space.First()) * Space.ClusterBytes();
    GaugeTo(static_cast<int>(std::min<std::uint64_t>(100, done * 100 / total)));
}

void ThoroughContext::GaugeTo(int percent)
{
    // The gauge moves one step per call and is never moved back, at most 100 steps per call.
    for (int point = 0; point < 100 && Host.GaugePercent() < percent; ++point)
        Host.AdvanceGauge();
}

void ThoroughContext::Record(ThoroughFind find, const PixelBitmap& decoded)
{
    ImageKinds kinds;
    kinds.Add(find.Kind);
    // The record is moved into the shared entry, so find is used up here.
    const FoundCluster cluster = KeptCluster(find.Record.FirstCluster);
    Finds.RecordFind(kinds, decoded, cluster, std::make_shared<const ThoroughRecord>(std::move(find.Record)));
}
