// The photo volumes of tests/fixtures/make_photo_volume.sh: real FAT and NTFS volumes holding
// deleted and kept pictures, the manifest of where each file lies, and checks on what a scan or
// restore made of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The folder holding the photo volumes and their pictures; builds them on first use, shared by
// every test process of GoogleTest and Qt Test alike. "" (and a message on stderr) when they could
// not be built, so that every use fails.
const std::string& PhotoVolumeFolder();

// The image file of volume NAME (fat16_c2k, fat32_c4k, fat32_c32k, ntfs_c4k).
std::string VolumeImage(const std::string& volume);

// A 64 MiB FAT16 volume with hundreds of deleted pictures (make_many_finds_volume.py), built once
// in this executable's work folder.
const std::string& ManyFindsVolume();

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

// The first deleted file of kind in files; a failure of the test when there is none.
const VolumeFile& FirstDeleted(const std::vector<VolumeFile>& files, const std::string& kind);

// A digest of a (sparse) image: its size, modification time, where its data lies and what it holds.
std::uint64_t ImageFingerprint(const std::string& path);

// True when Pillow decodes both pictures to the same pixels, frame by frame.
bool SamePixels(const std::string& a, const std::string& b);
