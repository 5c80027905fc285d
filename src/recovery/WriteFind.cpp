/*
 * Writes finds as files in two halves: StartFindWrite reads a find and makes its bytes in memory
 * without touching any file, and FinishFindWrite names and writes them into a FindTarget. A find
 * with a thorough record goes out as its exact bytes, either held in memory or re-read in pieces
 * at write time. Any other find has a fixed run of clusters read from its first cluster, which its
 * kind's picture object loads and saves. PendingWrite carries the outcome between the halves, and
 * WriteFind runs them back to back.
 */
#include "recovery/WriteFind.h"

#include "discovery/ExtentPieces.h"
#include "imaging/FileOutput.h"
#include "recovery/ThoroughRestore.h"

#include <exception>
#include <limits>

std::int64_t FindRunBytes(const VolumeLayout& layout)
{
    // The first factor is 64-bit, so the product cannot overflow int; EncodeFindFile still rejects
    // runs above the int32 maximum.
    return std::int64_t{FindRunClusters(layout.FileSystemKind)} * layout.BytesPerSector * layout.SectorsPerCluster;
}

bool IsPlainFileName(std::string_view name)
{
    // Rejects names that would leave the folder or name the folder itself once joined after "/";
    // other control characters pass.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos
        && name.find('\0') == std::string_view::npos;
}

std::optional<ImageKind> KindOfCaption(std::string_view caption)
{
    // The first kind whose suffix ends the caption wins; case must match.
    for (ImageKind kind : AllImageKinds)
        if (caption.ends_with(KeySuffix(kind)))
            return kind;
    return std::nullopt;
}

namespace {

template <typename Picture>
bool Load(Picture& picture, MemoryStream& stream)
{
    // A load that reports success but leaves an empty picture counts as a failure.
    return picture.LoadFromStream(stream) && !picture.Empty();
}

bool LoadFind(PictureObjects& pictures, ImageKind kind, MemoryStream& stream)
{
    switch (kind) {
    case ImageKind::Jpg:
        return Load(pictures.Jpeg, stream);
    case ImageKind::Gif:
        return Load(pictures.Gif, stream);
    case ImageKind::Png:
        return Load(pictures.Png, stream);
    }
    return false;
}

// The file a loaded picture makes, as its class would save it.
bool SaveFind(PictureObjects& pictures, ImageKind kind, std::vector<std::uint8_t>& bytes)
{
    switch (kind) {
    case ImageKind::Jpg:
        return pictures.Jpeg.SaveToBytes(bytes);
    case ImageKind::Gif:
        pictures.Gif.Pack();
        return pictures.Gif.SaveToBytes(bytes);
    case ImageKind::Png: {
        // The whole picture is held only for its save.
        const bool saved = pictures.Png.SaveToBytes(bytes);
        pictures.Png.Clear();
        return saved;
    }
    }
    return false;
}

} // namespace

WriteFindResult EncodeFindFile(const OpenVolume& volume, PictureObjects& pictures, ImageKind kind, FoundCluster cluster,
                               WriteFindWork& work, std::vector<std::uint8_t>& bytes)
{
    const std::int64_t runBytes = FindRunBytes(volume.Layout());
    // Cluster 0 is no find, and the run's byte count must fit ReadVolumeSectors' int32 length.
    if (cluster == 0 || runBytes <= 0 || runBytes > std::numeric_limits<std::int32_t>::max())
        return WriteFindResult::Skipped;
    bool loaded = false;
    try {
        work.Run.resize(static_cast<std::size_t>(runBytes));
        // A failed read leaves the run zero, which no picture class accepts.
        volume.ReadVolumeSectors(volume.Layout().ClusterSector(static_cast<std::uint64_t>(cluster)), work.Run.data(),
                                 static_cast<std::int32_t>(runBytes));
        work.Stream.Assign(work.Run);
        loaded = LoadFind(pictures, kind, work.Stream);
    } catch (const std::exception&) {
        // Out of memory before the picture was had: nothing to write, as for data that does not decode.
    }
    // Both a failed decode and an exception before loading give Skipped, never WriteFailed.
    if (!loaded)
        return WriteFindResult::Skipped;
    // From here the picture exists: an encoding that fails in any way, out of memory included,
    // is a file that could not be written.
    try {
        return SaveFind(pictures, kind, bytes) ? WriteFindResult::Written : WriteFindResult::WriteFailed;
    } catch (const std::exception&) {
        return WriteFindResult::WriteFailed;
    }
}

WriteFindResult WriteFindFile(const OpenVolume& volume, PictureObjects& pictures, ImageKind kind, FoundCluster cluster,
                              const std::string& path, WriteFindWork& work)
{
    std::vector<std::uint8_t> bytes;
    const WriteFindResult encoded = EncodeFindFile(volume, pictures, kind, cluster, work, bytes);
    // Only Written bytes reach the disk, so a Skipped or failed encode never creates a file.
    if (encoded != WriteFindResult::Written)
        return encoded;
    return WriteWholeFile(path, bytes) ? WriteFindResult::Written : WriteFindResult::WriteFailed;
}

namespace {

// A thorough find's bytes, once read, written under a name of its own in a restore folder (or to
// the preview file).
template <typename Bytes>
WriteFindResult WriteExactBytes(const ThoroughRecord& record, std::string_view key, FindTarget& target, const Bytes& bytes)
{
    // The preview path takes any find's bytes and replaces whatever is there, with no choice of
    // name.
    if (!target.IsFolder())
        return WriteWholeFile(target.Path(), bytes) ? WriteFindResult::Written : WriteFindResult::WriteFailed;
    // In a folder, the original name is tried first and the key is the fallback, with clashes
    // numbered through target.Names().
    return WriteUnderFreeName(ThoroughFileName(record, key), std::string(key), target.Path(), target.Names(), bytes);
}

} // namespace

PendingWrite StartFindWrite(const OpenVolume& volume, PictureObjects& pictures, ImageKind kind, const FoundEntry& entry,
                            WriteFindWork& work)
{
    PendingWrite pending;
    if (entry.Thorough) {
        const ThoroughRecord& record = *entry.Thorough;
        // Resident records and ones of at most ExtentPieceBytes are read whole now; a failed read
        // leaves Entry null and Result Skipped.
        if (record.Extents.empty() || record.Length <= ExtentPieceBytes) {
            if (ReadThoroughFindBytes(volume, record, pending.Bytes))
                pending.Entry = &entry;
        } else if (record.Length <= ThoroughPictureCap && ExtentPieces(volume, record.Extents, record.Length).ReadsWhole()) {
            // A larger record within ThoroughPictureCap is only checked to be readable here;
            // FinishFindWrite reads it again piece by piece, so its bytes are not held meanwhile.
            pending.Entry = &entry;
            pending.PiecesFrom = &volume;
        }
        return pending;
    }
    // The key names the file: one that could leave the folder is no find.
    if (!IsPlainFileName(entry.Key))
        return pending;
    pending.Result = EncodeFindFile(volume, pictures, kind, FoundValueNumber(entry.Value), work, pending.Bytes);
    if (pending.Result == WriteFindResult::Written)
        pending.Entry = &entry;
    return pending;
}

WriteFindResult FinishFindWrite(const PendingWrite& pending, FindTarget& target)
{
    // A null Entry means there is nothing to write, and Result already holds the first half's
    // outcome.
    if (!pending.Entry)
        return pending.Result;
    const FoundEntry& entry = *pending.Entry;
    // Pieces are read afresh from the volume; an exception while reading or writing them is
    // WriteFailed, since the find was already read once.
    if (entry.Thorough && pending.PiecesFrom) {
        try {
            ExtentPieces pieces(*pending.PiecesFrom, entry.Thorough->Extents, entry.Thorough->Length);
            return WriteExactBytes(*entry.Thorough, entry.Key, target, pieces.Bytes());
        } catch (const std::exception&) {
            return WriteFindResult::WriteFailed;
        }
    }
    if (entry.Thorough)
        return WriteExactBytes(*entry.Thorough, entry.Key, target, std::span<const std::uint8_t>(pending.Bytes));
    // A default find goes under its key, which was already checked as a plain file name, replacing
    // any file of that name.
    const std::string path = target.IsFolder() ? target.Path() + "/" + entry.Key : target.Path();
    return WriteWholeFile(path, pending.Bytes) ? WriteFindResult::Written : WriteFindResult::WriteFailed;
}

WriteFindResult WriteFind(const OpenVolume& volume, PictureObjects& pictures, ImageKind kind, const FoundEntry& entry,
                          FindTarget& target, WriteFindWork& work)
{
    return FinishFindWrite(StartFindWrite(volume, pictures, kind, entry, work), target);
}

std::string FindCaption(const FoundEntry& entry)
{
    return entry.Thorough ? ThoroughFileName(*entry.Thorough, entry.Key) : entry.Key;
}

