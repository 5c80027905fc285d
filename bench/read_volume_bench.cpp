// What the volume reader costs over plain reads: a page-cached 1 GiB image read in runs of 32
// clusters of 4 KiB (the FAT scan's longest run) through an open volume's ReadVolumeSectors,
// against a pread loop on one descriptor held open. The scans read through the one descriptor
// their operation holds, so that path should keep at least 95 % of the plain loop's throughput.
// Opening and closing the volume for every run is shown too, as what holding it saves. Runs of
// 256 clusters (what Restore reads on NTFS) are measured as well.
//
//   read_volume_bench [IMAGE]     default: bench/cache/read_volume_1gib.img, made when missing
#include "volume/Unit0.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::uint64_t ImageBytes = std::uint64_t{1} << 30;
constexpr std::int32_t SectorBytes = 512;
constexpr std::int32_t SectorsPerCluster = 8;
constexpr int Passes = 5;

bool MakeImage(const std::string& path)
{
    std::error_code ignored;
    if (std::filesystem::file_size(path, ignored) == ImageBytes)
        return true;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    std::vector<unsigned char> chunk(1 << 20);
    for (std::size_t i = 0; i < chunk.size(); ++i)
        chunk[i] = static_cast<unsigned char>(i * 131 + 7);
    bool ok = true;
    for (std::uint64_t written = 0; ok && written < ImageBytes; written += chunk.size())
        ok = std::fwrite(chunk.data(), 1, chunk.size(), file) == chunk.size();
    return std::fclose(file) == 0 && ok;
}

double Seconds(std::chrono::steady_clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

// One pass over the image through ReadVolumeSectors of the volume held open; false on any
// failed read.
bool PassThroughReader(const OpenVolume& volume, std::vector<unsigned char>& buffer)
{
    const auto runBytes = static_cast<std::int32_t>(buffer.size());
    for (std::uint64_t offset = 0; offset < ImageBytes; offset += buffer.size()) {
        if (!volume.ReadVolumeSectors(static_cast<std::uint32_t>(offset / SectorBytes), buffer.data(), runBytes))
            return false;
    }
    return true;
}

// The same, opening and closing the volume for every run.
bool PassOpeningEachRun(const std::string& path, const VolumeLayout& layout, std::vector<unsigned char>& buffer)
{
    const auto runBytes = static_cast<std::int32_t>(buffer.size());
    for (std::uint64_t offset = 0; offset < ImageBytes; offset += buffer.size()) {
        if (!ReadVolumeSectors(VolumeSource::Open(path), layout, static_cast<std::uint32_t>(offset / SectorBytes), buffer.data(), runBytes))
            return false;
    }
    return true;
}

bool PassOnHeldDescriptor(int fd, std::vector<unsigned char>& buffer)
{
    for (std::uint64_t offset = 0; offset < ImageBytes; offset += buffer.size()) {
        std::size_t done = 0;
        while (done < buffer.size()) {
            const ssize_t got = ::pread(fd, buffer.data() + done, buffer.size() - done, static_cast<off_t>(offset + done));
            if (got <= 0)
                return false;
            done += static_cast<std::size_t>(got);
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string path = argc > 1 ? argv[1]
                                      : (std::filesystem::path(__FILE__).parent_path() / "cache" / "read_volume_1gib.img").string();
    if (!MakeImage(path)) {
        std::fprintf(stderr, "cannot make %s\n", path.c_str());
        return 1;
    }
    auto layout = std::make_shared<VolumeLayout>();
    layout->BytesPerSector = SectorBytes;
    layout->SectorsPerCluster = SectorsPerCluster;

    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::perror(path.c_str());
        return 1;
    }
    std::vector<unsigned char> warm(1 << 20);
    PassOnHeldDescriptor(fd, warm);   // into the page cache

    const double gib = static_cast<double>(ImageBytes) / (1 << 30);
    for (const int clusters : {32, 256}) {
        std::vector<unsigned char> buffer(static_cast<std::size_t>(clusters) * SectorsPerCluster * SectorBytes);
        // Best of several passes each, interleaved so that all three see the same machine state.
        double held = 1e30;
        double opening = 1e30;
        double plain = 1e30;
        for (int pass = 0; pass < Passes; ++pass) {
            auto start = std::chrono::steady_clock::now();
            {
                const OpenVolume volume(VolumeSource::Open(path), layout);
                if (!PassThroughReader(volume, buffer)) {
                    std::fprintf(stderr, "ReadVolumeSectors failed\n");
                    return 1;
                }
            }
            held = std::min(held, Seconds(std::chrono::steady_clock::now() - start));
            start = std::chrono::steady_clock::now();
            if (!PassOpeningEachRun(path, *layout, buffer)) {
                std::fprintf(stderr, "ReadVolumeSectors failed\n");
                return 1;
            }
            opening = std::min(opening, Seconds(std::chrono::steady_clock::now() - start));
            start = std::chrono::steady_clock::now();
            if (!PassOnHeldDescriptor(fd, buffer)) {
                std::fprintf(stderr, "pread failed\n");
                return 1;
            }
            plain = std::min(plain, Seconds(std::chrono::steady_clock::now() - start));
        }
        std::printf("runs of %d clusters (%zu KiB), best of %d passes over 1 GiB\n", clusters, buffer.size() / 1024, Passes);
        std::printf("  ReadVolumeSectors of an open volume:             %.2f GiB/s\n", gib / held);
        std::printf("  ReadVolumeSectors opening each run:              %.2f GiB/s\n", gib / opening);
        std::printf("  pread on one held descriptor:                    %.2f GiB/s\n", gib / plain);
        std::printf("  ratio of the open volume: %.3f (target >= 0.95); opening each run: %.3f\n", plain / held, plain / opening);
    }
    ::close(fd);
    return 0;
}
