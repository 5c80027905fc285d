#include "recovery/ThoroughRestore.h"

#include "imaging/FileOutput.h"
#include "platform/ControlCharacters.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <optional>
#include <span>

namespace {

// Longest file name the folders we write into take, in bytes.
constexpr std::size_t LongestFileName = 255;
// Room kept for a " (N)" before the extension.
constexpr std::size_t NumberRoom = 12;
// Numbers tried for an original name before a find falls back to its key.
constexpr int MostNumberedNames = 10000;

} // namespace

bool ReadThoroughFindBytes(const OpenVolume& volume, const ThoroughRecord& find, std::vector<std::uint8_t>& bytes)
{
    try {
        if (find.Length == 0 || find.Length > ThoroughPictureCap)
            return false;
        if (find.Extents.empty()) {
            if (find.ResidentData.size() < find.Length)
                return false;
            bytes.assign(find.ResidentData.begin(), find.ResidentData.begin() + static_cast<std::ptrdiff_t>(find.Length));
            return true;
        }
        const VolumeLayout& layout = volume.Layout();
        const std::uint64_t clusterBytes = layout.ClusterBytes();
        if (clusterBytes == 0)
            return false;
        bytes.resize(static_cast<std::size_t>(find.Length));
        std::uint64_t done = 0;
        for (const FileExtent& extent : find.Extents) {
            if (done == find.Length)
                break;
            // The count is bounded before it is multiplied, whatever the record says.
            const std::uint64_t clusters = std::min<std::uint64_t>(extent.Clusters, (find.Length - done + clusterBytes - 1) / clusterBytes);
            const std::uint64_t part = std::min(find.Length - done, clusters * clusterBytes);
            if (part == 0 || part > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())
                || !volume.ReadVolumeSectors(layout.ClusterSector(extent.FirstCluster), bytes.data() + done,
                                             static_cast<std::int32_t>(part)))
                return false;
            done += part;
        }
        return done == find.Length;
    } catch (const std::exception&) {
        return false;
    }
}

std::string ThoroughFileName(const ThoroughRecord& record, std::string_view key)
{
    std::string name = WithoutControlCharacters(record.OriginalName, '_');
    for (char& c : name)
        if (c == '/')
            c = '_';
    if (!IsPlainFileName(name) || name.size() + NumberRoom > LongestFileName)
        return std::string(key);
    return name;
}

std::string ThoroughCaption(const ThoroughRecord& record, std::string_view key)
{
    const std::string fileName = ThoroughFileName(record, key);
    if (fileName == key && record.OriginalName != fileName)
        return fileName;
    std::string name = record.OriginalName;
    for (char& c : name)
        if (c == '/')
            c = '_';
    return VisibleText(name);
}

std::string NumberedFileName(std::string_view name, int n)
{
    // The extension is what follows the last dot, unless that dot starts the name.
    std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        dot = name.size();
    std::string numbered(name.substr(0, dot));
    numbered += " (";
    numbered += std::to_string(n);
    numbered += ')';
    numbered += name.substr(dot);
    return numbered;
}

namespace {

// Tries the names base, "base (2)", ... up to "base (last)", going on from where the last find
// of the same base stopped, so that no name is tried twice in a run and a thousand finds of one
// name cost a thousand tries, not half a million. nullopt when every name is taken.
template <typename Bytes>
std::optional<WriteFindResult> WriteFromNumber(const std::string& base, int last, const std::string& folder,
                                              RestoredNames& names, const Bytes& bytes)
{
    int& n = names.NextNumber[base];
    n = std::max(n, 1);
    for (; n <= last; ++n) {
        const std::string name = n == 1 ? base : NumberedFileName(base, n);
        if (names.Used.contains(name))
            continue;
        bool exists = false;
        if (WriteNewFile(folder + "/" + name, bytes, exists)) {
            names.Used.insert(name);
            ++n;
            return WriteFindResult::Written;
        }
        if (!exists)
            return WriteFindResult::WriteFailed;
        names.Used.insert(name);
    }
    return std::nullopt;
}

template <typename Bytes>
WriteFindResult WriteUnderFree(const std::string& wanted, const std::string& key, const std::string& folder,
                               RestoredNames& names, const Bytes& bytes)
{
    try {
        // The original name and its numbers first; past a sensible number, the find's own key
        // and then its numbers, which only files of the folder can hold.
        if (const auto written = WriteFromNumber(wanted, MostNumberedNames, folder, names, bytes))
            return *written;
        if (const auto written = WriteFromNumber(key, std::numeric_limits<int>::max() - 1, folder, names, bytes))
            return *written;
    } catch (const std::exception&) {
    }
    return WriteFindResult::WriteFailed;
}

} // namespace

WriteFindResult WriteUnderFreeName(const std::string& wanted, const std::string& key, const std::string& folder,
                                   RestoredNames& names, std::span<const std::uint8_t> bytes)
{
    return WriteUnderFree(wanted, key, folder, names, bytes);
}

WriteFindResult WriteUnderFreeName(const std::string& wanted, const std::string& key, const std::string& folder,
                                   RestoredNames& names, const PiecedBytes& bytes)
{
    return WriteUnderFree(wanted, key, folder, names, bytes);
}
