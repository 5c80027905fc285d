// Writing a find out as a file: the one way the desktop program's Restore and Preview and
// quillory-cli's restore write a find. A find that carries a thorough record is written as
// exactly its bytes; any other is read as a fixed run of clusters from its first cluster, taken by
// the picture class of its kind and saved by it.
#pragma once

#include "discovery/FoundImages.h"
#include "discovery/FoundList.h"
#include "discovery/ImageKind.h"
#include "imaging/MemoryStream.h"
#include "volume/Unit0.h"

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <string>
#include <string_view>
#include <vector>

enum class WriteFindResult {
    Written,
    Skipped,      // no find (cluster 0, a key that is no plain file name), bytes that cannot be read or do not decode
    WriteFailed,  // the picture was had but the file could not be written, or saving ran out of memory
};

// The buffers one writer reuses for every find.
struct WriteFindWork {
    std::vector<std::uint8_t> Run;
    MemoryStream Stream;
};

// The names one restore run has used or found taken, so that two finds of one name never replace
// each other, and for each name the next number to try on a clash.
struct RestoredNames {
    std::unordered_set<std::string> Used;
    std::unordered_map<std::string, int> NextNumber;
};

// Where WriteFind puts finds: into a restore folder, each under a name of its own, or to one path,
// the preview file. One target serves one restore run, so that two finds of one name written in
// it never replace each other.
class FindTarget {
public:
    // A restore into folder. A default find goes under its key, replacing a file of that name. A
    // find with a thorough record goes under ThoroughFileName, numbered when that name is taken
    // (WriteUnderFreeName); it never replaces a file and never writes through a symbolic link.
    static FindTarget IntoFolder(std::string folder) { return FindTarget(std::move(folder), true); }
    // The preview file at path, replacing what file is there.
    static FindTarget ToFile(std::string path) { return FindTarget(std::move(path), false); }

    FindTarget(const FindTarget&) = delete;
    FindTarget& operator=(const FindTarget&) = delete;

    const std::string& Path() const { return path_; }
    bool IsFolder() const { return folder_; }

    // The names this run has used or found taken. Names are chosen on one thread at a time: the
    // writing thread of an OrderedRestore, in list order.
    RestoredNames& Names() { return names_; }

private:
    FindTarget(std::string path, bool folder) : path_(std::move(path)), folder_(folder) {}

    std::string path_;
    bool folder_;
    RestoredNames names_;
};

// Writes the find of entry, a find of kind on volume, to target. A default find whose key is not a
// plain file name or whose value is no cluster is Skipped without reading, as is one whose bytes
// cannot be read or do not decode; WriteFailed when the picture was had but no file could be
// made. Threads writing at once need pictures and work of their own; the names of finds with a
// thorough record then depend on which comes first (OrderedRestore keeps the order).
WriteFindResult WriteFind(const OpenVolume& volume, PictureObjects& pictures, ImageKind kind, const FoundEntry& entry,
                          FindTarget& target, WriteFindWork& work);

// WriteFind in two halves, for a restore that reads and encodes on threads of its own and writes
// on one. The first reads the find and makes its file's bytes in memory (a thorough find's exact
// bytes, or what the picture class would save); it needs no target and touches no file. The second
// names the file and writes it; run in the order the finds are listed, it gives them the names,
// files and results that WriteFind one after the other gives.
struct PendingWrite {
    WriteFindResult Result = WriteFindResult::Skipped;   // the outcome, while Entry is null
    const FoundEntry* Entry = nullptr;   // a find whose file is Bytes, still to be written
    std::vector<std::uint8_t> Bytes;
    // A thorough find too large to hold, every byte of it read once already: its bytes are read
    // again from this volume a piece at a time as they are written.
    const OpenVolume* PiecesFrom = nullptr;
};
PendingWrite StartFindWrite(const OpenVolume& volume, PictureObjects& pictures, ImageKind kind, const FoundEntry& entry,
                            WriteFindWork& work);
WriteFindResult FinishFindWrite(const PendingWrite& prepared, FindTarget& target);

// The name a find is listed under and is first tried under in a restore folder: its key, or for a
// find with a thorough record ThoroughFileName.
std::string FindCaption(const FoundEntry& entry);

// Bytes read per default find: FindRunClusters of a volume of this layout.
std::int64_t FindRunBytes(const VolumeLayout& layout);

// True for a name that can only make a file inside the folder it is joined to: not empty, no "/"
// and no NUL, and neither "." nor "..".
bool IsPlainFileName(std::string_view name);

// The kind a caption's ending names: ".jpg", ".gif" or ".png", compared exactly.
std::optional<ImageKind> KindOfCaption(std::string_view caption);

// Reads the run at cluster from volume, loads it into the kind's picture object and puts the file
// it makes into bytes: a JPEG as exactly the run's bytes, a GIF (packed) and a PNG re-encoded.
// Written when bytes hold the file; Skipped for cluster 0 (without reading) and for a run that
// cannot be read or does not decode; WriteFailed when the picture was had but could not be encoded.
WriteFindResult EncodeFindFile(const OpenVolume& volume, PictureObjects& pictures, ImageKind kind, FoundCluster cluster,
                               WriteFindWork& work, std::vector<std::uint8_t>& bytes);

// EncodeFindFile, then the bytes written to path, replacing a file of that name.
WriteFindResult WriteFindFile(const OpenVolume& volume, PictureObjects& pictures, ImageKind kind, FoundCluster cluster,
                              const std::string& path, WriteFindWork& work);
