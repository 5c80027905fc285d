// What the two passes of the thorough scan share: the volume and its free clusters, the host
// they pump and move the gauge of, the finds they record into, and the clusters those hold.
#pragma once

#include "discovery/FindGrade.h"
#include "discovery/FoundImages.h"
#include "discovery/FreeClusters.h"
#include "discovery/ScanHost.h"
#include "discovery/TakenClusters.h"
#include "discovery/ThoroughRecord.h"
#include "discovery/WorkBudget.h"
#include "imaging/PixelBitmap.h"
#include "volume/Unit0.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>

// A picture that graded: its kind and the record its entry will carry.
struct ThoroughFind {
    ImageKind Kind = ImageKind::Jpg;
    ThoroughRecord Record;
};

// The find of a picture that graded, before its name and extents are known.
ThoroughFind GradedFind(ImageKind kind, std::uint64_t firstCluster, std::uint64_t length, const GradedPicture& graded);

inline std::uint64_t ClustersFor(std::uint64_t bytes, std::uint64_t clusterBytes)
{
    return (bytes + clusterBytes - 1) / clusterBytes;
}

class ThoroughContext {
public:
    ThoroughContext(const OpenVolume& volume, ScanHost& host, FoundImages& finds, int jobs)
        : Volume(volume), Host(host), Finds(finds), Jobs(jobs), Space(volume.Layout())
    {
    }

    // Pumps once; true once a stop is confirmed.
    bool Stopped();

    // The gauge runs over the whole walk: the named files' bytes first, then the volume's
    // clusters. It catches up at each step, so a few large named files move it as far as their
    // bytes go.
    void GaugeAt(std::uint64_t done);
    void GaugeTo(int percent);

    // Records the find in Finds, its entry carrying the thorough record.
    void Record(ThoroughFind find, const PixelBitmap& decoded);

    const OpenVolume& Volume;
    ScanHost& Host;
    FoundImages& Finds;
    const int Jobs;
    const FreeClusters Space;
    TakenClusters Taken;
    std::uint64_t NamedBytes = 0;   // what the named files weigh on the gauge
    ThoroughWork Work;              // the free bytes, and what each pass did for them
    // Names of deleted files whose first cluster starts a picture of the kind given but which
    // the named pass did not record, by first cluster: a damaged carved find starting there
    // takes the name.
    std::map<std::uint64_t, std::pair<ImageKind, std::string>> SurvivingNames;
};
