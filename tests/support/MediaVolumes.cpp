/*
 * Builds the media fixture volumes once per process by running the Python fixture script into the
 * shared work folder. It then reads the tab-separated manifests beside each volume into picture
 * and partition records. Every path goes through MediaVolumeFolder(), so the first call of any
 * reader triggers the build. A failed build is reported as a test failure, yet the folder path is
 * still returned; the readers then open no manifest and give back empty lists.
 */
#include "support/MediaVolumes.h"

#include "support/Scratch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '\t'))
        fields.push_back(field);
    // std::getline drops a trailing empty field, so it is added back: "a\tb\t" gives "a", "b" and
    // "". An empty line gives no fields.
    if (!line.empty() && line.back() == '\t')
        fields.emplace_back();
    return fields;
}

std::vector<std::vector<std::string>> Rows(const std::string& path, std::size_t columns)
{
    std::vector<std::vector<std::string>> rows;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields = Fields(line);
        // Rows with any other field count are skipped, so the fixed indexes of the readers stay in
        // bounds.
        if (fields.size() == columns)
            rows.push_back(std::move(fields));
    }
    return rows;
}

} // namespace

const std::string& MediaVolumeFolder()
{
    static const std::string folder = [] {
        const std::string out = (SharedWorkDir() / "media_volumes").string();
        const std::string command = "/usr/bin/python3 " + std::string(QUILLORY_FIXTURE_DIR) + "/make_media_volumes.py '" + out + "'";
        if (std::system(command.c_str()) != 0)
            ADD_FAILURE() << "could not build the media volumes: " << command;
        return out;
    }();
    return folder;
}

std::string MediaVolumePath(const std::string& name)
{
    return MediaVolumeFolder() + "/" + name;
}

std::vector<MediaPicture> ReadMediaManifest(const std::string& volume)
{
    std::vector<MediaPicture> pictures;
    for (const auto& row : Rows(MediaVolumePath(volume + ".tsv"), 6)) {
        MediaPicture picture{row[0], row[1], row[2], row[3], std::stoull(row[4]), std::stoull(row[5]), ""};
        picture.Original = MediaVolumePath("pictures/" + volume + "/" + picture.Name);
        pictures.push_back(std::move(picture));
    }
    return pictures;
}

std::string ExfatVolumeMissing(const std::string& volume)
{
    return volume + " was not built: it needs exfat-fuse, a free loop device and FUSE (as root)";
}

std::vector<MediaPartition> ReadPartitionManifest(const std::string& image)
{
    std::vector<MediaPartition> partitions;
    for (const auto& row : Rows(MediaVolumePath(image + ".tsv"), 5))
        partitions.push_back(MediaPartition{std::stoi(row[0]), std::stoull(row[1]), std::stoull(row[2]), row[3], row[4]});
    return partitions;
}
