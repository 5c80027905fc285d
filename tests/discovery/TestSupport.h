// Helpers of the scan tests: the photo volumes built at test time and their manifests, a host that
// records what a scan offers, running quillory-cli, and file checks.
#pragma once

#include "discovery/FoundImages.h"
#include "discovery/ScanHost.h"

#include <cstdint>
#include <string>
#include <vector>

// The folder holding the photo volumes; builds them on first use (once per build tree).
const std::string& PhotoVolumeFolder();

// One file put on a photo volume, as make_photo_volume.py recorded it.
struct VolumeFile {
    std::string Name;
    std::string Kind;   // "jpg", "gif", "png", or "-" for anything else
    bool Deleted = false;
    std::int32_t FirstCluster = 0;
    std::uint64_t Offset = 0;
    std::uint64_t Size = 0;
};

// The files of volume NAME in the order of their clusters; empty when the volume was not built
// (no FUSE for NTFS).
std::vector<VolumeFile> ReadManifest(const std::string& volume);
std::string VolumeImage(const std::string& volume);

// A finds record as "Section\tKey\tCluster" lines, in key order per section.
std::vector<std::string> ListedFinds(const FoundList& list);

// What a scan offered and how the host was driven.
struct Offer {
    ImageKinds Kinds;
    std::int32_t Cluster = 0;
    std::size_t Bytes = 0;          // stream size: the run from the candidate's cluster on
    std::vector<std::uint8_t> Head; // the stream's first bytes
};

class RecordingHost : public ScanHost {
public:
    // finds: when given, candidates go on to it; otherwise they are only recorded.
    explicit RecordingHost(FoundImages* finds = nullptr) : finds_(finds) {}

    void PumpMessages() noexcept override;
    bool OperationRunning() const noexcept override { return running_; }
    int GaugePercent() const noexcept override { return gauge_; }
    void AdvanceGauge() noexcept override;
    void AddFoundImage(ImageKinds kinds, MemoryStream& stream, FoundCluster cluster) noexcept override;

    // Clears OperationRunning at the given pump (1 = the first).
    void StopAtPump(std::uint64_t pump) { stopAtPump_ = pump; }

    std::vector<Offer> Offers;
    std::uint64_t Pumps = 0;
    std::uint64_t PumpsAtStop = 0;
    std::uint64_t GaugeAdvances = 0;
    std::uint64_t GaugeAdvancesAtStop = 0;

private:
    FoundImages* finds_;
    bool running_ = true;
    int gauge_ = 0;
    std::uint64_t stopAtPump_ = 0;
};

std::vector<std::uint8_t> ReadFileBytes(const std::string& path);
std::vector<std::uint8_t> ReadImageBytes(const std::string& image, std::uint64_t offset, std::size_t count);
void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

// A digest of a (sparse) image: its size, modification time, where its data lies and what it holds.
std::uint64_t ImageFingerprint(const std::string& path);

// True when Pillow decodes both pictures to the same pixels, frame by frame.
bool SamePixels(const std::string& a, const std::string& b);

// A fresh empty folder under the test's scratch folder.
std::string FreshFolder(const std::string& name);

struct CliResult {
    int ExitCode = -1;
    std::string Out;
    std::string Err;
};
// Runs quillory-cli with args and waits for it.
CliResult RunCli(const std::vector<std::string>& args);
