// Test pictures for the imaging tests: made once per run by tests/fixtures/make_pictures.py
// (Pillow) into the test's work folder, plus small helpers to load and compare them.
#pragma once

#include "imaging/MemoryStream.h"
#include "imaging/PixelBitmap.h"
#include "support/Files.h"
#include "support/PngChunks.h"
#include "support/Scratch.h"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

// The folder holding the generated pictures; generates them on first use (fails the test if
// Pillow is missing).
const std::string& PictureFolder();

std::string PicturePath(const std::string& name);
Bytes PictureBytes(const std::string& name);

// NAME.rgb beside NAME.ext as 0xFFRRGGBB pixels.
std::vector<std::uint32_t> ReferencePixels(const std::string& name);

MemoryStream StreamOf(const Bytes& bytes);
Bytes Concat(std::initializer_list<Bytes> parts);

// Deterministic junk without 0xFF bytes (so it can hold no JPEG marker).
Bytes Junk(std::size_t size, unsigned seed = 1);

// The largest difference of any colour channel between two equally sized pixel lists, or 256
// when their sizes differ.
int MaxChannelDifference(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b);
