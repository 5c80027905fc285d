// The cost of listing deleted files by their directory entries or MFT records: the whole walk of
// a page-cached volume inside one VolumeSession, as a thorough Find runs it, best of five.
//
//   deleted_files_bench [IMAGE...]   default: the volumes of make_deleted_volumes.py in
//                                    bench/cache/, made when missing
#include "platform/VolumeSession.h"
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

bool Prepare(const std::string& path)
{
    Geometry = VolumeGeometry{};
    Geometry.FileSystemKind = DetectFileSystem(path);
    if (IsFat(Geometry.FileSystemKind))
        return LoadFatLayout();
    return Geometry.FileSystemKind == FileSystemKind::Ntfs && LoadClusterBitmap();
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
        if (!Prepare(image)) {
            std::printf("%s: not a FAT or NTFS volume this reader takes\n", image.c_str());
            continue;
        }
        double best = 1e9;
        std::size_t files = 0;
        for (int pass = 0; pass < Passes; ++pass) {
            const VolumeSession session(image);
            const auto start = std::chrono::steady_clock::now();
            const std::vector<DeletedFile> listed = IsFat(Geometry.FileSystemKind) ? ListDeletedFatFiles() : ListDeletedNtfsFiles();
            best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            files = listed.size();
        }
        std::printf("%s: %zu deleted files in %.1f ms (best of %d)\n",
                    std::filesystem::path(image).filename().c_str(), files, best * 1000, Passes);
    }
    return 0;
}
