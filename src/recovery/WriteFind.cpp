#include "recovery/WriteFind.h"

#include <exception>
#include <limits>

std::int64_t FindRunBytes(const VolumeLayout& layout)
{
    return std::int64_t{FindRunClusters(layout.FileSystemKind)} * layout.BytesPerSector * layout.SectorsPerCluster;
}

bool IsPlainFileName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos
        && name.find('\0') == std::string_view::npos;
}

std::optional<ImageKind> KindOfCaption(std::string_view caption)
{
    for (ImageKind kind : AllImageKinds)
        if (caption.ends_with(KeySuffix(kind)))
            return kind;
    return std::nullopt;
}

FoundCluster LookUpFind(const FoundList& list, ImageKind kind, std::string_view caption)
{
    if (!IsPlainFileName(caption))
        return 0;
    return list.ReadInteger(SectionName(kind), caption);
}

namespace {

template <typename Picture>
bool Load(Picture& picture, MemoryStream& stream)
{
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

bool SaveFind(PictureObjects& pictures, ImageKind kind, const std::string& path)
{
    switch (kind) {
    case ImageKind::Jpg:
        return pictures.Jpeg.SaveToFile(path);
    case ImageKind::Gif:
        pictures.Gif.Pack();
        return pictures.Gif.SaveToFile(path);
    case ImageKind::Png:
        return pictures.Png.SaveToFile(path);
    }
    return false;
}

} // namespace

WriteFindResult WriteFindFile(const OpenVolume& volume, PictureObjects& pictures, ImageKind kind, FoundCluster cluster,
                              const std::string& path, WriteFindWork& work)
{
    const std::int64_t runBytes = FindRunBytes(volume.Layout());
    if (cluster == 0 || runBytes <= 0 || runBytes > std::numeric_limits<std::int32_t>::max())
        return WriteFindResult::Skipped;
    bool loaded = false;
    try {
        work.Run.resize(static_cast<std::size_t>(runBytes));
        // A failed read leaves the run zero, which no picture class accepts.
        volume.ReadVolumeSectors(volume.Layout().ClusterSector(static_cast<std::uint32_t>(cluster)), work.Run.data(),
                                 static_cast<std::int32_t>(runBytes));
        work.Stream.Assign(work.Run);
        loaded = LoadFind(pictures, kind, work.Stream);
    } catch (const std::exception&) {
        // Out of memory before the picture was had: nothing to write, as for data that does not decode.
    }
    if (!loaded)
        return WriteFindResult::Skipped;
    // From here the picture exists: a save that fails in any way, an encoder out of memory
    // included, is a file that could not be written.
    try {
        return SaveFind(pictures, kind, path) ? WriteFindResult::Written : WriteFindResult::WriteFailed;
    } catch (const std::exception&) {
        return WriteFindResult::WriteFailed;
    }
}

WriteFindResult RestoreFind(const OpenVolume& volume, FoundImages& finds, ImageKind kind, std::string_view caption,
                            const std::string& folder, WriteFindWork& work)
{
    const FoundCluster cluster = LookUpFind(finds.List(), kind, caption);
    if (cluster == 0)
        return WriteFindResult::Skipped;
    return WriteFindFile(volume, finds.Pictures(), kind, cluster, folder + "/" + std::string(caption), work);
}
