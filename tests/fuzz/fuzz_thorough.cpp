// Feeds whole small volumes to the thorough scan, named pass and carving walk, and fails when its
// work (bytes walked, read by name and decoded) passes the linear bound the scan promises:
// MostWorkPerFreeByte times the free bytes, whatever the volume holds.
#include "discovery/FindPreparation.h"
#include "discovery/FoundImages.h"
#include "discovery/ScanHost.h"
#include "discovery/ThoroughFinds.h"
#include "VolumeFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// A scan that is never stopped and shows nothing.
class QuietHost : public ScanHost {
public:
    void PumpMessages() noexcept override {}
    bool OperationRunning() const noexcept override { return true; }
    int GaugePercent() const noexcept override { return gauge_; }
    void AdvanceGauge() noexcept override { ++gauge_; }
    void AddFoundImage(ImageKinds, MemoryStream&, FoundCluster) noexcept override {}

private:
    int gauge_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const VolumeFile volume(data, size);
    if (!volume.Written)
        return 0;
    PreparedFind prepared = PrepareFind(VolumeSource::Open(volume.Path));
    if (prepared.Result != FindPreparation::Ready)
        return 0;
    FoundImages finds("");
    QuietHost host;
    ThoroughWork work;
    RunThoroughFind(*prepared.Volume, host, finds, 1, &work);
    const std::uint64_t done = work.Named + work.Carving;
    if (done > MostWorkPerFreeByte * work.FreeBytes) {
        std::fprintf(stderr, "thorough work %llu (named %llu, carving %llu) past %llu x %llu free bytes\n",
                     static_cast<unsigned long long>(done), static_cast<unsigned long long>(work.Named),
                     static_cast<unsigned long long>(work.Carving),
                     static_cast<unsigned long long>(MostWorkPerFreeByte),
                     static_cast<unsigned long long>(work.FreeBytes));
        std::abort();
    }
    return 0;
}
