#include "discovery/NamedFilePass.h"

#include "discovery/FindGrade.h"
#include "discovery/OrderedWork.h"
#include "discovery/PictureEnd.h"
#include "discovery/ThoroughSignature.h"
#include "discovery/WorkBudget.h"
#include "volume/DeletedFiles.h"

#include <algorithm>
#include <deque>
#include <exception>
#include <limits>
#include <optional>
#include <span>
#include <unordered_set>
#include <vector>

namespace {

// Named files remembered as read, by their extents, so that entries claiming the same bytes read
// and grade them once; beyond this many the rest are only paid for by the budget.
constexpr std::size_t MaxRememberedExtents = std::size_t{1} << 18;

class NamedFilePass {
public:
    explicit NamedFilePass(ThoroughContext& context) : c_(context)
    {
        budget_.Earn(WorkPerFreeByte * c_.Work.FreeBytes);
    }

    // Deleted files whose clusters are all still free and whose bytes are a picture, recorded in
    // the order the file system lists them. The list is read twice, first for what its files
    // weigh on the gauge, so that only a few files are held at once. False once a stop is
    // confirmed.
    bool Run()
    {
        ForEachFile([this](DeletedFile&& file) {
            c_.NamedBytes += GaugeBytes(file);
            return true;
        });
        if (c_.Jobs > 1) {
            if (const auto done = NamedFilesOnThreads())
                return *done;
        }
        std::vector<std::uint8_t> bytes;
        std::uint64_t done = 0;
        bool stopped = false;
        ForEachFile([&](DeletedFile&& file) {
            if (c_.Stopped()) {
                stopped = true;
                return false;
            }
            c_.GaugeAt(done);
            done += GaugeBytes(file);
            // Reading a file that a find already holds would only be wasted.
            if (Admit(file) && (!file.ResidentData.empty() || !ExtentsTaken(file.Extents, Wanted(file)))) {
                NamedFind named = GradeNamedFile(file, bytes, c_.Finds.Pictures());
                RecordNamed(named);
            }
            return true;
        });
        return !stopped;
    }

private:
    template <typename Visit>
    void ForEachFile(Visit visit) const
    {
        ForEachDeletedFile(c_.Volume, visit);
    }

    // What a named file weighs on the gauge: the bytes read for it at most.
    static std::uint64_t GaugeBytes(const DeletedFile& file) { return std::min<std::uint64_t>(file.Size, ThoroughPictureCap); }

    // The bytes read of a file: its size, cut at the cap and at the free space (a size claimed far
    // past it could not lie in free clusters anyway).
    std::uint64_t Wanted(const DeletedFile& file) const
    {
        return std::min({file.Size, ThoroughPictureCap, c_.Work.FreeBytes});
    }

    // Whether a file is to be read and graded, decided in list order on this thread so that the
    // finds do not depend on the threads: its clusters are free, no earlier entry claimed the same
    // bytes (it would only read and grade them again, to the same end), and the budget pays for
    // reading, walking and decoding it.
    bool Admit(const DeletedFile& file)
    {
        const std::uint64_t wanted = Wanted(file);
        if (wanted == 0)
            return false;
        if (file.ResidentData.empty()) {
            if (file.Extents.empty())
                return false;
            const std::uint64_t key = ExtentsKey(file.Extents, wanted);
            if (remembered_.contains(key))
                return false;
            if (remembered_.size() < MaxRememberedExtents)
                remembered_.insert(key);
            if (!ExtentsFree(file.Extents, wanted))
                return false;
        }
        // Its first cluster, then all of it, read; walked to its end; decoded.
        const std::uint64_t cost = 4 * wanted;
        if (cost > budget_.Left())
            return false;
        budget_.Spend(cost);
        return true;
    }

    // The first wanted bytes of the extents, as a 64-bit FNV-1a hash of where they lie.
    std::uint64_t ExtentsKey(const std::vector<FileExtent>& extents, std::uint64_t wanted) const
    {
        std::uint64_t hash = 0xcbf29ce484222325ull;
        const auto mix = [&hash](std::uint64_t value) {
            for (int i = 0; i < 8; ++i) {
                hash ^= (value >> (8 * i)) & 0xFF;
                hash *= 0x100000001b3ull;
            }
        };
        mix(wanted);
        for (const FileExtent& extent : ExtentsFor(extents, wanted)) {
            mix(extent.FirstCluster);
            mix(extent.Clusters);
        }
        return hash;
    }

    // A named file graded: the find, unless it is none, with its decoded picture, and the bytes
    // read, walked and decoded for it.
    struct NamedFind {
        std::optional<ThoroughFind> Find;
        PixelBitmap Decoded;
        std::uint64_t Work = 0;
    };

    // What a thread that grades named files keeps from one to the next.
    struct NamedState {
        PictureObjects Pictures;
        std::vector<std::uint8_t> Bytes;
    };

    // The files are read and graded on c_.Jobs threads of their own while this one pumps and
    // records each in list order as soon as it is ready, so the finds are the same as on one
    // thread. nullopt when no thread could be started; else false once a stop is confirmed.
    std::optional<bool> NamedFilesOnThreads()
    {
        OrderedWork<NamedState, NamedFind> work(c_.Jobs);
        if (!work.Running())
            return std::nullopt;
        // A few files ahead per thread keep them busy; more would only hold finds in memory.
        const std::size_t ahead = 4 * static_cast<std::size_t>(c_.Jobs);
        std::deque<std::uint64_t> weights;   // on the gauge, of each file given, oldest first
        std::uint64_t done = 0;
        std::uint64_t passed = 0;            // the weight of files passed over since the last one given
        const auto takeOldest = [&] {
            if (c_.Stopped())
                return false;
            c_.GaugeAt(done);
            done += weights.front();
            weights.pop_front();
            std::optional<NamedFind> named = work.TakeOldest([this] { return !c_.Stopped(); });
            if (!named)
                return false;
            RecordNamed(*named);
            return true;
        };
        bool stopped = false;
        ForEachFile([&](DeletedFile&& file) {
            if (c_.Stopped()) {
                stopped = true;
                return false;
            }
            if (!Admit(file)) {
                passed += GaugeBytes(file);
                return true;
            }
            weights.push_back(passed + GaugeBytes(file));
            passed = 0;
            work.Give([this, file = std::move(file)](NamedState& state) {
                return GradeNamedFile(file, state.Bytes, state.Pictures);
            });
            if (weights.size() >= ahead && !takeOldest())
                stopped = true;
            return !stopped;
        });
        while (!stopped && !weights.empty())
            stopped = !takeOldest();
        return !stopped;
    }

    // Reads a deleted file whose clusters are all still free, cuts it at its picture's end and
    // grades it. Only reads the volume, so several threads may run it at once.
    NamedFind GradeNamedFile(const DeletedFile& file, std::vector<std::uint8_t>& bytes, PictureObjects& pictures) const
    {
        NamedFind named;
        try {
            const std::uint64_t wanted = Wanted(file);
            std::uint64_t firstCluster = 0;
            if (!file.ResidentData.empty()) {
                bytes.assign(file.ResidentData.begin(),
                             file.ResidentData.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(wanted, file.ResidentData.size())));
            } else {
                // Admitted: wanted is above 0 and its clusters are free.
                firstCluster = file.Extents.front().FirstCluster;
                // The first cluster tells whether the rest is worth reading.
                named.Work += std::min(wanted, c_.Space.ClusterBytes());
                if (!ReadExtents(file.Extents, std::min(wanted, c_.Space.ClusterBytes()), bytes) || !ThoroughSignature(bytes))
                    return named;
                named.Work += wanted;
                if (!ReadExtents(file.Extents, wanted, bytes))
                    return named;
            }
            const auto kind = ThoroughSignature(bytes);
            if (!kind)
                return named;

            const PictureEnd end = FindPictureEnd(*kind, bytes);
            const bool endFound = end.State == PictureEndState::Found;
            const std::uint64_t length = endFound ? std::min<std::uint64_t>(end.End, bytes.size()) : bytes.size();
            named.Work += end.Reached + length;
            const auto graded = GradePicture(pictures, *kind, std::span(bytes.data(), static_cast<std::size_t>(length)),
                                             endFound, named.Decoded, c_.Finds.ShowsPictures());
            if (!graded)
                return named;

            ThoroughFind find = GradedFind(*kind, firstCluster, length, *graded);
            find.Record.OriginalName = file.Name;
            if (file.ResidentData.empty())
                find.Record.Extents = ExtentsFor(file.Extents, length);
            else
                find.Record.ResidentData.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
            named.Find = std::move(find);
        } catch (const std::exception&) {
            // Out of memory for this file: the walk may still carve it.
            named.Find.reset();
        }
        return named;
    }

    // Records a graded named file unless an earlier find holds one of its clusters.
    void RecordNamed(NamedFind& named)
    {
        c_.Work.Named += named.Work;
        if (!named.Find)
            return;
        for (const FileExtent& extent : named.Find->Record.Extents)
            if (c_.Taken.Overlaps(extent.FirstCluster, extent.FirstCluster + extent.Clusters))
                return;
        for (const FileExtent& extent : named.Find->Record.Extents)
            c_.Taken.Add(extent.FirstCluster, extent.FirstCluster + extent.Clusters);
        c_.Record(std::move(*named.Find), named.Decoded);
    }

    // Whether a find already holds a cluster of the first bytes bytes of the extents.
    bool ExtentsTaken(const std::vector<FileExtent>& extents, std::uint64_t bytes) const
    {
        std::uint64_t needed = ClustersFor(std::min(bytes, ThoroughPictureCap), c_.Space.ClusterBytes());
        for (const FileExtent& extent : extents) {
            if (needed == 0)
                break;
            const std::uint64_t count = std::min<std::uint64_t>(extent.Clusters, needed);
            if (c_.Taken.Overlaps(extent.FirstCluster, extent.FirstCluster + count))
                return true;
            needed -= count;
        }
        return false;
    }

    // Every cluster holding the first bytes bytes is free.
    bool ExtentsFree(const std::vector<FileExtent>& extents, std::uint64_t bytes) const
    {
        const std::uint64_t size = c_.Space.ClusterBytes();
        std::uint64_t needed = ClustersFor(bytes, size);
        for (const FileExtent& extent : extents) {
            if (needed == 0)
                break;
            const std::uint64_t count = std::min<std::uint64_t>(extent.Clusters, needed);
            if (count == 0)
                return false;
            for (std::uint64_t i = 0; i < count; ++i)
                if (!c_.Space.Free(extent.FirstCluster + i))
                    return false;
            needed -= count;
        }
        return needed == 0;
    }

    // The first bytes bytes that the extents hold, in order.
    bool ReadExtents(const std::vector<FileExtent>& extents, std::uint64_t bytes, std::vector<std::uint8_t>& out) const
    {
        out.resize(static_cast<std::size_t>(bytes));
        std::uint64_t done = 0;
        for (const FileExtent& extent : extents) {
            if (done == bytes)
                break;
            // The count is bounded before it is multiplied: a damaged run may claim any length.
            const std::uint64_t clusters = std::min<std::uint64_t>(extent.Clusters, ClustersFor(bytes - done, c_.Space.ClusterBytes()));
            const std::uint64_t part = std::min(bytes - done, clusters * c_.Space.ClusterBytes());
            if (part > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())
                || !c_.Volume.ReadVolumeSectors(c_.Space.Sector(extent.FirstCluster), out.data() + done, static_cast<std::int32_t>(part)))
                return false;
            done += part;
        }
        return done == bytes;
    }

    // The extents cut to the clusters that hold the first length bytes.
    std::vector<FileExtent> ExtentsFor(const std::vector<FileExtent>& extents, std::uint64_t length) const
    {
        std::vector<FileExtent> cut;
        std::uint64_t needed = ClustersFor(length, c_.Space.ClusterBytes());
        for (FileExtent extent : extents) {
            if (needed == 0)
                break;
            extent.Clusters = static_cast<decltype(extent.Clusters)>(std::min<std::uint64_t>(extent.Clusters, needed));
            needed -= extent.Clusters;
            cut.push_back(extent);
        }
        return cut;
    }

    ThoroughContext& c_;
    WorkBudget budget_;
    std::unordered_set<std::uint64_t> remembered_;   // ExtentsKey of each file admitted
};

} // namespace

bool RunNamedFilePass(ThoroughContext& context)
{
    return NamedFilePass(context).Run();
}
