// Writing a find out as a picture file: reads a fixed run of clusters from the find's first
// cluster, lets the picture class of its kind take it, and saves it. Restore and Preview of the
// desktop program and quillory-cli's restore share it.
#pragma once

#include "discovery/FoundImages.h"
#include "discovery/FoundList.h"
#include "discovery/ImageKind.h"
#include "imaging/MemoryStream.h"
#include "volume/Unit0.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class WriteFindResult {
    Written,
    Skipped,      // no find (cluster 0 or a caption without a usable entry) or data that does not decode
    WriteFailed,  // the picture decoded but the file could not be written, or saving ran out of memory
};

// The buffer and stream one restore reuses for every find.
struct WriteFindWork {
    std::vector<std::uint8_t> Run;
    MemoryStream Stream;
};

// Bytes read per find: FindRunClusters of a volume of this layout.
std::int64_t FindRunBytes(const VolumeLayout& layout);

// True for a name that can only make a file inside the folder it is joined to: not empty, no "/"
// and no NUL, and neither "." nor "..".
bool IsPlainFileName(std::string_view name);

// The kind a caption's ending names: ".jpg", ".gif" or ".png", compared exactly.
std::optional<ImageKind> KindOfCaption(std::string_view caption);

// The first cluster of the find captioned caption in the kind's section; 0 when there is none or
// when the caption is not a plain file name.
FoundCluster LookUpFind(const FoundList& list, ImageKind kind, std::string_view caption);

// Reads the run at cluster from volume, loads it into the kind's picture object and writes it to
// path, replacing a file of that name: a JPEG as exactly the run's bytes, a GIF (packed) and a
// PNG re-encoded. Cluster 0 is Skipped without reading.
WriteFindResult WriteFindFile(const OpenVolume& volume, PictureObjects& pictures, ImageKind kind, FoundCluster cluster,
                              const std::string& path, WriteFindWork& work);

// Restores the find captioned caption from volume into folder under that caption, as the Restore
// command does.
WriteFindResult RestoreFind(const OpenVolume& volume, FoundImages& finds, ImageKind kind, std::string_view caption,
                            const std::string& folder, WriteFindWork& work);
