// The volumes of tests/fixtures/make_hostile_volume.py: what makes a thorough scan walk far for
// little.
#pragma once

#include <string>

// Builds the volume of case which (bridges-jpeg, endless, one-extent, ...) of size (MiB, or KiB
// with a "k") and cluster bytes as WorkDir()/NAME.img, and returns its path.
std::string HostileVolume(const std::string& name, const std::string& which, const std::string& size, int cluster);
