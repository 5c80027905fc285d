/*
 * Builds the photo volumes with a shell script and the many-finds volume with a Python script,
 * each once per process through a function-local static. It reads a volume's tab-separated
 * manifest into VolumeFile records. ImageFingerprint hashes an image so a test can tell whether it
 * changed. SamePixels passes a picture comparison to a Python script and reports only its exit
 * status. FirstDeleted picks from a manifest the file a test works on.
 */
#include "support/PhotoVolumes.h"

#include "support/Scratch.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const std::string& PhotoVolumeFolder()
{
    static const std::string folder = [] {
        // The script locks its folder: the first process builds, the others wait and reuse.
        const std::string out = (SharedWorkDir() / "photo_volumes").string();
        const std::string command = std::string(QUILLORY_FIXTURE_DIR) + "/make_photo_volume.sh '" + out + "'";
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "could not build the photo volumes: %s\n", command.c_str());
            // An empty folder turns every later path into one that begins at the root:
            // VolumeImage("fat32_c4k") becomes "/fat32_c4k.img".
            return std::string();
        }
        return out;
    }();
    return folder;
}

std::string VolumeImage(const std::string& volume)
{
    return PhotoVolumeFolder() + "/" + volume + ".img";
}

std::vector<VolumeFile> ReadManifest(const std::string& volume)
{
    std::vector<VolumeFile> files;
    std::ifstream in(PhotoVolumeFolder() + "/" + volume + ".tsv");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        VolumeFile file;
        int deleted = 0;
        std::getline(fields, file.Name, '\t');
        std::getline(fields, file.Kind, '\t');
        // Name and Kind are split at tabs. The four numbers are read with >>, because any
        // whitespace, tabs included, separates them. Deleted is written as an integer, and any
        // non-zero value means deleted.
        fields >> deleted >> file.FirstCluster >> file.Offset >> file.Size;
        file.Deleted = deleted != 0;
        files.push_back(file);
    }
    return files;
}

std::uint64_t ImageFingerprint(const std::string& path)
{
    // This is FNV-1a with 64 bits: each byte is XORed into the hash, which is then multiplied by
    // the FNV prime. The function returns 0 when the file cannot be opened.
    std::uint64_t hash = 1469598103934665603ull;
    auto mix = [&hash](const void* data, std::size_t size) {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        for (std::size_t i = 0; i < size; ++i)
            hash = (hash ^ bytes[i]) * 1099511628211ull;
    };
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    struct stat info {};
    fstat(fd, &info);
    mix(&info.st_size, sizeof info.st_size);
    mix(&info.st_mtim, sizeof info.st_mtim);
    // Only the data extents: a write into a hole shows up as a new extent.
    std::vector<std::uint8_t> buffer(1 << 20);
    // Walks the data extents with SEEK_DATA and SEEK_HOLE, mixing each extent's two bounds and
    // then its bytes in reads of up to 1 MiB, so holes are never read. lseek returns -1 when no
    // data lies past the offset, which ends the loop. For example, data at 0 to 1 MiB and at 32 to
    // 33 MiB makes two extents, each mixed as its bounds followed by 1 MiB of bytes.
    off_t data = lseek(fd, 0, SEEK_DATA);
    while (data >= 0 && data < info.st_size) {
        const off_t hole = lseek(fd, data, SEEK_HOLE);
        mix(&data, sizeof data);
        mix(&hole, sizeof hole);
        for (off_t at = data; at < hole;) {
            const ssize_t got = pread(fd, buffer.data(), std::min<off_t>(hole - at, static_cast<off_t>(buffer.size())), at);
            if (got <= 0)
                break;
            mix(buffer.data(), static_cast<std::size_t>(got));
            at += got;
        }
        data = lseek(fd, hole, SEEK_DATA);
    }
    close(fd);
    return hash;
}

bool SamePixels(const std::string& a, const std::string& b)
{
    const std::string command = "/usr/bin/python3 '" + std::string(QUILLORY_FIXTURE_DIR) + "/same_pixels.py' '" + a + "' '" + b + "'";
    return std::system(command.c_str()) == 0;
}

const std::string& ManyFindsVolume()
{
    static const std::string image = [] {
        // Built in WorkDir(), which belongs to this executable, not in the shared folder. A failed
        // build is only printed, and the path is returned either way.
        const std::string path = (WorkDir() / "many_finds.img").string();
        const std::string command = "/usr/bin/python3 " + std::string(QUILLORY_FIXTURE_DIR) + "/make_many_finds_volume.py '" + path + "'";
        if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "could not build %s\n", path.c_str());
        return path;
    }();
    return image;
}

const VolumeFile& FirstDeleted(const std::vector<VolumeFile>& files, const std::string& kind)
{
    const auto found = std::find_if(files.begin(), files.end(), [&](const VolumeFile& f) { return f.Deleted && f.Kind == kind; });
    if (found == files.end()) {
        // Free of GoogleTest: the empty file given back fails the test that uses it.
        std::fprintf(stderr, "no deleted %s on the volume\n", kind.c_str());
        // Static, so the returned reference outlives the call.
        static const VolumeFile none;
        return none;
    }
    return *found;
}
