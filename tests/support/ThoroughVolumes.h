// The volumes of tests/fixtures/make_thorough_volumes.sh: deleted camera photos under their
// names on real FAT16, FAT32 and NTFS volumes, and the manifest of what became of each.
#pragma once

#include <string>
#include <vector>

// The folder holding the volumes and pictures/VOLUME/NAME; built on first use, shared by every
// test process.
const std::string& ThoroughVolumeFolder();

// The image file of volume NAME (fat16_c2k, fat32_c4k, fat32_c32k, ntfs_c4k).
std::string ThoroughVolumeImage(const std::string& volume);

// A picture put on a thorough volume: "intact", "overwritten", "nameless", "fragmented" or "kept".
struct ManifestPicture {
    std::string Name;
    std::string Kind;
    std::string State;
    std::string Path;   // the original picture
};

// The pictures of volume NAME; empty when it was not built (no FUSE for NTFS).
std::vector<ManifestPicture> ReadThoroughManifest(const std::string& volume);
