// The volumes of tests/fixtures/make_media_volumes.py: exFAT volumes holding deleted pictures
// under long and non-ASCII names, and disk images with an MBR or a GPT, with what each holds.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// The folder holding them; built on first use, shared by every test process.
const std::string& MediaVolumeFolder();

// MediaVolumeFolder() / name.
std::string MediaVolumePath(const std::string& name);

// A picture put on an exFAT volume.
struct MediaPicture {
    std::string Name;
    std::string Folder;   // "" for the root, "DCIM" or "OLD"
    std::string Kind;     // "jpg", "gif", "png"
    std::string State;    // "intact", "fragmented", "overwritten" or "kept"
    std::uint64_t FirstCluster = 0;
    std::uint64_t Size = 0;
    std::string Original; // path of the picture's bytes
};

// The pictures of exFAT volume NAME (exfat_c4k, exfat_c128k); empty when it could not be built
// (no exfat-fuse, loop device or FUSE here).
std::vector<MediaPicture> ReadMediaManifest(const std::string& volume);

// Why a test of exFAT volume NAME is skipped when ReadMediaManifest gave nothing.
std::string ExfatVolumeMissing(const std::string& volume);

// A partition put on disk image NAME (mbr, gpt).
struct MediaPartition {
    int Number = 0;
    std::uint64_t Start = 0;
    std::uint64_t Size = 0;
    std::string Type;
    std::string FileSystem;
};
std::vector<MediaPartition> ReadPartitionManifest(const std::string& image);

// A test over one exFAT volume of the media set, named by the test's parameter: its pictures and
// its image, skipped with the reason when the volume could not be made.
class ExfatVolumeTest : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        pictures_ = ReadMediaManifest(GetParam());
        if (pictures_.empty())
            GTEST_SKIP() << ExfatVolumeMissing(GetParam());
        image_ = MediaVolumePath(std::string(GetParam()) + ".img");
    }

    std::vector<MediaPicture> pictures_;
    std::string image_;
};
