// The cost of listing deleted files by their directory entries or MFT records: the whole walk of
// a page-cached volume through one open descriptor, as a thorough Find runs it, best of five.
//
//   deleted_files_bench [IMAGE...]   default: the volumes of make_deleted_volumes.py in
//                                    bench/cache/, made when missing
#include "volume/DeletedFiles.h"
#include "volume/Unit0.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int Passes = 5;

// The layout of the volume at path, as far as the deleted-file lists need it; null when it is
// not a volume they take.
std::shared_ptr<const VolumeLayout> Prepare(const std::string& path)
{
    const VolumeSource source = VolumeSource::Open(path);
    auto layout = std::make_shared<VolumeLayout>();
    layout->FileSystemKind = DetectFileSystem(source, *layout);
    const bool loaded = IsFat(layout->FileSystemKind) ? LoadFatLayout(source, *layout)
                                                      : layout->FileSystemKind == FileSystemKind::Ntfs && LoadClusterBitmap(source, *layout);
    return loaded ? layout : nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> images(argv + 1, argv + argc);
    if (images.empty()) {
        const std::string here = std::filesystem::path(__FILE__).parent_path().string();
        const std::string cache = here + "/cache";
        const std::string command = "/usr/bin/python3 '" + here + "/make_deleted_volumes.py' '" + cache + "'";
        if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "deleted_files_bench: could not build every volume\n");
        for (const char* name : {"deleted_fat32_1g.img", "deleted_ntfs_1g.img"})
            if (std::filesystem::exists(cache + "/" + name))
                images.push_back(cache + "/" + name);
    }
    for (const std::string& image : images) {
        const std::shared_ptr<const VolumeLayout> layout = Prepare(image);
        if (!layout) {
            std::printf("%s: not a FAT or NTFS volume this reader takes\n", image.c_str());
            continue;
        }
        double best = 1e9;
        std::size_t files = 0;
        for (int pass = 0; pass < Passes; ++pass) {
            const OpenVolume volume(VolumeSource::Open(image), layout);
            const auto start = std::chrono::steady_clock::now();
            const std::vector<DeletedFile> listed
                = IsFat(layout->FileSystemKind) ? ListDeletedFatFiles(volume) : ListDeletedNtfsFiles(volume);
            best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            files = listed.size();
        }
        std::printf("%s: %zu deleted files in %.1f ms (best of %d)\n",
                    std::filesystem::path(image).filename().c_str(), files, best * 1000, Passes);
    }
    return 0;
}
