#include "recovery/FindFile.h"

#include "volume/Unit0.h"

#include <exception>
#include <limits>

std::int64_t FindRunBytes()
{
    const std::int64_t clusters = Geometry.FileSystemKind == 64 ? 256 : 32;
    return clusters * Geometry.BytesPerSector * Geometry.SectorsPerCluster;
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

std::int32_t LookUpFind(const FoundList& list, ImageKind kind, std::string_view caption)
{
    if (!IsPlainFileName(caption))
        return 0;
    return list.ReadInteger(SectionName(kind), caption);
}

namespace {

std::uint32_t FirstSector(std::int32_t cluster)
{
    if (Geometry.FileSystemKind == 64)
        return static_cast<std::uint32_t>(NtfsClusterToSector(static_cast<std::uint32_t>(cluster)));
    return FatClusterToSector(cluster);
}

template <typename Picture>
bool Load(Picture& picture, MemoryStream& stream)
{
    return picture.LoadFromStream(stream) && !picture.Empty();
}

} // namespace

FindFileResult WriteFindFile(PictureObjects& pictures, ImageKind kind, std::int32_t cluster,
                             const std::string& path, FindFileWork& work)
{
    const std::int64_t runBytes = FindRunBytes();
    if (cluster == 0 || runBytes <= 0 || runBytes > std::numeric_limits<std::int32_t>::max())
        return FindFileResult::Skipped;
    try {
        work.Run.resize(static_cast<std::size_t>(runBytes));
        // A failed read leaves the run zero, which no picture class accepts.
        ReadVolumeSectors(FirstSector(cluster), work.Run.data(), static_cast<std::int32_t>(runBytes));
        work.Stream.Assign(work.Run);

        bool saved = false;
        switch (kind) {
        case ImageKind::Jpg:
            if (!Load(pictures.Jpeg, work.Stream))
                return FindFileResult::Skipped;
            saved = pictures.Jpeg.SaveToFile(path);
            break;
        case ImageKind::Gif:
            if (!Load(pictures.Gif, work.Stream))
                return FindFileResult::Skipped;
            pictures.Gif.Pack();
            saved = pictures.Gif.SaveToFile(path);
            break;
        case ImageKind::Png:
            if (!Load(pictures.Png, work.Stream))
                return FindFileResult::Skipped;
            saved = pictures.Png.SaveToFile(path);
            break;
        }
        return saved ? FindFileResult::Written : FindFileResult::WriteFailed;
    } catch (const std::exception&) {
        return FindFileResult::Skipped;
    }
}

FindFileResult RestoreFind(FoundImages& finds, ImageKind kind, std::string_view caption,
                           const std::string& folder, FindFileWork& work)
{
    const std::int32_t cluster = LookUpFind(finds.List(), kind, caption);
    if (cluster == 0)
        return FindFileResult::Skipped;
    return WriteFindFile(finds.Pictures(), kind, cluster, folder + "/" + std::string(caption), work);
}
