#include "discovery/NamedFilePass.h"

#include "discovery/ExtentPieces.h"
#include "discovery/FindGrade.h"
#include "discovery/FragmentedFind.h"
#include "discovery/OrderedWork.h"
#include "discovery/PictureEnd.h"
#include "discovery/ThoroughSignature.h"
#include "discovery/WorkBudget.h"
#include "volume/DeletedFiles.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <exception>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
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
        extra_.Earn(WorkPerFreeByte * c_.Work.FreeBytes);
    }

    // Deleted files whose clusters are all still free and whose bytes are a picture, recorded in
    // the order the file system lists them, records competing for one first cluster side by side
    // (OrderCompetingRecords). The list is read first for what its files weigh on the gauge and
    // where they start; unless some start at the same cluster it is then read again, so that
    // only a few files are held at once. False once a stop is confirmed.
    bool Run()
    {
        std::vector<std::uint64_t> starts;
        bool competing = false;
        ForEachFile([&](DeletedFile&& file) {
            c_.NamedBytes += GaugeBytes(file);
            try {
                if (!file.Extents.empty())
                    starts.push_back(file.Extents.front().FirstCluster);
            } catch (const std::exception&) {
                competing = true;   // not known: held and ordered, as far as memory goes
            }
            return true;
        });
        std::sort(starts.begin(), starts.end());
        competing = competing || std::adjacent_find(starts.begin(), starts.end()) != starts.end();
        starts = {};
        if (!competing)
            return Pass([this](auto& visit) { ForEachFile(visit); });

        std::vector<DeletedFile> files;
        ForEachFile([&files](DeletedFile&& file) {
            files.push_back(std::move(file));
            return true;
        });
        OrderCompetingRecords(files);
        return Pass([&files](auto& visit) {
            for (DeletedFile& file : files)
                if (!visit(std::move(file)))
                    return;
        });
    }

private:
    // The named files handed over by source (which calls its argument with each file in turn
    // until that returns false) read, graded and recorded in that order.
    template <typename Source>
    bool Pass(Source source)
    {
        if (c_.Jobs > 1) {
            if (const auto done = NamedFilesOnThreads(source))
                return *done;
        }
        std::vector<std::uint8_t> bytes;
        std::uint64_t done = 0;
        bool stopped = false;
        auto visit = [&](DeletedFile&& file) {
            if (c_.Stopped()) {
                stopped = true;
                return false;
            }
            c_.GaugeAt(done);
            done += GaugeBytes(file);
            // Reading a file that a find already holds would only be wasted.
            if (Admit(file) && !HeldAlready(file)) {
                NamedFind named = GradeNamedFile(file, bytes, c_.Finds.Pictures());
                RecordNamed(named);
            }
            return true;
        };
        source(visit);
        if (stopped)
            return false;
        FlushGroup();
        return true;
    }

    template <typename Visit>
    void ForEachFile(const Visit& visit) const
    {
        ForEachDeletedFile(c_.Volume, visit);
    }

    // Records that start at the same cluster compete for the picture found there (an NTFS record
    // outlives its clusters' reuse): they are put side by side at the place of the first of
    // them, the most recent first ($STANDARD_INFORMATION / $FILE_NAME times, then the higher
    // sequence number), so that RecordNamed sees each group whole and in that order.
    static void OrderCompetingRecords(std::vector<DeletedFile>& files)
    {
        std::map<std::uint64_t, std::size_t> firstOf;
        std::vector<std::size_t> group(files.size());
        for (std::size_t i = 0; i < files.size(); ++i)
            group[i] = files[i].Extents.empty() ? i : firstOf.try_emplace(files[i].Extents.front().FirstCluster, i).first->second;
        std::vector<std::size_t> order(files.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            if (group[a] != group[b])
                return group[a] < group[b];
            if (files[a].LatestTime != files[b].LatestTime)
                return files[a].LatestTime > files[b].LatestTime;
            return files[a].Sequence > files[b].Sequence;
        });
        std::vector<DeletedFile> ordered;
        ordered.reserve(files.size());
        for (std::size_t i : order)
            ordered.push_back(std::move(files[i]));
        files = std::move(ordered);
    }

    // A name whose extension says another kind of file (doc_0323.pdf) belongs to a record that
    // outlived its clusters: the picture there is not that file. No extension says nothing.
    static bool NameFitsKind(const std::string& name, ImageKind kind)
    {
        const std::size_t dot = name.rfind('.');
        if (dot == std::string::npos || dot == 0)
            return true;
        std::string extension = name.substr(dot + 1);
        for (char& c : extension)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        switch (kind) {
        case ImageKind::Jpg:
            return extension == "jpg" || extension == "jpeg" || extension == "jpe" || extension == "jfif";
        case ImageKind::Png:
            return extension == "png";
        case ImageKind::Gif:
            return extension == "gif";
        }
        return false;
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
    // finds do not depend on the threads: its first cluster is free (a FAT file whose guessed
    // clusters are not all free may still be found in fragments, and a record that lost its
    // clusters may still name a damaged carved find), no earlier entry claimed the same bytes
    // under a name fitting the same kinds (it would only read and grade them again, to the same
    // end), and the budget pays for reading, walking and decoding it.
    bool Admit(const DeletedFile& file)
    {
        const std::uint64_t wanted = Wanted(file);
        if (wanted == 0)
            return false;
        if (file.ResidentData.empty()) {
            if (file.Extents.empty())
                return false;
            const std::uint64_t key = ExtentsKey(file.Extents, wanted, KindsNamed(file.Name));
            if (remembered_.contains(key))
                return false;
            if (remembered_.size() < MaxRememberedExtents)
                remembered_.insert(key);
            if (!c_.Space.Free(file.Extents.front().FirstCluster))
                return false;
        }
        // Its first cluster, then all of it, read; walked to its end; decoded.
        const std::uint64_t cost = 4 * wanted;
        if (cost > budget_.Left())
            return false;
        budget_.Spend(cost);
        return true;
    }

    // The kinds of picture a name fits (NameFitsKind), one bit each.
    static std::uint64_t KindsNamed(const std::string& name)
    {
        std::uint64_t kinds = 0;
        for (const ImageKind kind : {ImageKind::Jpg, ImageKind::Png, ImageKind::Gif})
            kinds = (kinds << 1) | (NameFitsKind(name, kind) ? 1 : 0);
        return kinds;
    }

    // The first wanted bytes of the extents, as a 64-bit FNV-1a hash of where they lie, and the
    // kinds the name fits.
    std::uint64_t ExtentsKey(const std::vector<FileExtent>& extents, std::uint64_t wanted, std::uint64_t kinds) const
    {
        std::uint64_t hash = 0xcbf29ce484222325ull;
        const auto mix = [&hash](std::uint64_t value) {
            for (int i = 0; i < 8; ++i) {
                hash ^= (value >> (8 * i)) & 0xFF;
                hash *= 0x100000001b3ull;
            }
        };
        mix(wanted);
        mix(kinds);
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
        // The file's first cluster and the kind of picture it starts with, when it does and its
        // name fits that kind: a damaged carved find there may take the name.
        std::uint64_t FirstCluster = 0;
        std::optional<ImageKind> StartKind;
        std::string Name;
        // Left to the thread that records, in list order and paid from its own budget, since
        // they read on past the file: the fragments to try (kind, and how the picture graded
        // as it lay), and whether a picture carved from the first cluster is to grade complete
        // for the find to stand.
        std::optional<ImageKind> FragmentKind;
        std::optional<FindGrade> Contiguous;
        bool CompareCarved = false;
    };

    // What a thread that grades named files keeps from one to the next.
    struct NamedState {
        PictureObjects Pictures;
        std::vector<std::uint8_t> Bytes;
    };

    // The files are read and graded on c_.Jobs threads of their own while this one pumps and
    // records each in list order as soon as it is ready, so the finds are the same as on one
    // thread. nullopt when no thread could be started; else false once a stop is confirmed.
    template <typename Source>
    std::optional<bool> NamedFilesOnThreads(Source& source)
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
        auto visit = [&](DeletedFile&& file) {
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
        };
        source(visit);
        while (!stopped && !weights.empty())
            stopped = !takeOldest();
        if (stopped)
            return false;
        FlushGroup();
        return true;
    }

    // Reads a deleted file whose clusters are all still free, cuts it at its picture's end and
    // grades it. Only reads the volume, so several threads may run it at once. bytes holds the
    // resident data or the first cluster; the rest is read a piece at a time.
    NamedFind GradeNamedFile(const DeletedFile& file, std::vector<std::uint8_t>& bytes, PictureObjects& pictures) const
    {
        NamedFind named;
        try {
            const std::uint64_t wanted = Wanted(file);
            std::uint64_t firstCluster = 0;
            std::optional<ExtentPieces> pieces;
            if (!file.ResidentData.empty()) {
                bytes.assign(file.ResidentData.begin(),
                             file.ResidentData.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(wanted, file.ResidentData.size())));
            } else {
                if (wanted == 0 || file.Extents.empty())
                    return named;
                firstCluster = file.Extents.front().FirstCluster;
                // The first cluster tells whether the rest is worth reading.
                named.Work += std::min(wanted, c_.Space.ClusterBytes());
                if (!c_.Space.Free(firstCluster) || !ReadExtents(file.Extents, std::min(wanted, c_.Space.ClusterBytes()), bytes))
                    return named;
                const auto startKind = ThoroughSignature(bytes);
                if (!startKind || !NameFitsKind(file.Name, *startKind))
                    return named;
                named.FirstCluster = firstCluster;
                named.StartKind = startKind;
                named.Name = file.Name;
                if (!ExtentsFree(file.Extents, wanted)) {
                    // A FAT file's clusters are a guess from its size: a live file among them may
                    // only sit between its fragments.
                    if (GuessedExtents())
                        named.FragmentKind = startKind;
                    return named;
                }
                named.Work += wanted;
                pieces.emplace(c_.Volume, file.Extents, wanted);
                if (!pieces->ReadsWhole())
                    return named;
            }
            // The signature reads the first few bytes only, which the first cluster holds.
            const auto kind = ThoroughSignature(bytes);
            if (!kind || !NameFitsKind(file.Name, *kind))
                return named;

            const PictureEnd end = pieces ? FindPictureEnd(*kind, pieces->Bytes()) : FindPictureEnd(*kind, bytes);
            const std::uint64_t size = pieces ? pieces->Length() : bytes.size();
            const bool endFound = end.State == PictureEndState::Found;
            const std::uint64_t length = endFound ? std::min<std::uint64_t>(end.End, size) : size;
            named.Work += end.Reached + length;
            const auto graded =
                pieces ? GradePicture(pictures, *kind, pieces->Bytes().first(static_cast<std::size_t>(length)), endFound,
                                      named.Decoded, c_.Finds.ShowsPictures())
                       : GradePicture(pictures, *kind, std::span(bytes.data(), static_cast<std::size_t>(length)), endFound,
                                      named.Decoded, c_.Finds.ShowsPictures());
            // Read whole before, the bytes no longer read: nothing found.
            if (pieces && pieces->Failed())
                return named;
            if (file.ResidentData.empty() && GuessedExtents() && (!graded || graded->Grade != FindGrade::Complete)) {
                named.FragmentKind = kind;
                if (graded)
                    named.Contiguous = graded->Grade;
            }
            if (!graded)
                return named;
            // A record is used only when the picture graded through it is as good as the one
            // carved from its first cluster: a stale record's length cuts a whole photo short.
            named.CompareCarved = file.ResidentData.empty() && graded->Grade != FindGrade::Complete;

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

    // FAT keeps no chain for a deleted file: its one extent is a guess from its size.
    bool GuessedExtents() const { return IsFat(c_.Volume.Layout().FileSystemKind); }

    // What the grading thread left to this one (NamedFind): the fragments tried, then the
    // carved picture compared, each only as far as extra_ pays.
    void SettleNamed(NamedFind& named)
    {
        try {
            if (named.FragmentKind && NameFragments(*named.FragmentKind, named.Contiguous, named))
                return;
            if (named.CompareCarved && named.Find &&
                CarvedGradeAt(named.Find->Kind, named.FirstCluster) == FindGrade::Complete)
                named.Find.reset();
        } catch (const std::exception&) {
            // Out of memory for this file: the walk may still carve it.
            named.Find.reset();
        }
    }

    // Pays for work on the volume beyond the file's own bytes.
    void SpendExtra(std::uint64_t work)
    {
        extra_.Spend(work);
        c_.Work.Named += work;
    }

    // The file's picture put together from fragments after its first cluster, when that grades
    // better than contiguous did; true when named then holds it.
    bool NameFragments(ImageKind kind, std::optional<FindGrade> contiguous, NamedFind& named)
    {
        std::uint64_t work = 0;
        auto fragments = FindFragments(c_.Volume, c_.Space, nullptr, kind, named.FirstCluster, contiguous,
                                       c_.Finds.Pictures(), extra_.Left(), work);
        SpendExtra(work);
        if (!fragments)
            return false;
        ThoroughFind find = GradedFind(kind, named.FirstCluster, fragments->Length, fragments->Graded);
        find.Record.OriginalName = named.Name;
        find.Record.Extents = fragments->Extents;
        named.Find = std::move(find);
        named.Decoded = std::move(fragments->Decoded);
        return true;
    }

    // The grade of the picture carved from cluster on: followed over the free clusters after it
    // to its end (or the cap, or as far as a third of what extra_ has left pays to read, walk
    // and decode), as the carving walk would.
    std::optional<FindGrade> CarvedGradeAt(ImageKind kind, std::uint64_t cluster)
    {
        std::uint64_t clusters = 0;
        const std::uint64_t most = std::min(ThoroughPictureCap, extra_.Left() / 3) / c_.Space.ClusterBytes();
        while (clusters < most && cluster + clusters < c_.Space.End() && c_.Space.Free(cluster + clusters))
            ++clusters;
        SpendExtra(clusters * c_.Space.ClusterBytes());
        ExtentPieces pieces(c_.Volume, {FileExtent{cluster, clusters}}, clusters * c_.Space.ClusterBytes());
        if (clusters == 0 || !pieces.ReadsWhole())
            return std::nullopt;
        const PiecedBytes bytes = pieces.Bytes();
        const PictureEnd end = FindPictureEnd(kind, bytes);
        const bool endFound = end.State == PictureEndState::Found;
        const std::size_t length = endFound ? std::min(end.End, bytes.size()) : bytes.size();
        SpendExtra(end.Reached + length);
        PixelBitmap decoded;
        const auto graded = GradePicture(c_.Finds.Pictures(), kind, bytes.first(length), endFound, decoded);
        if (!graded || pieces.Failed())
            return std::nullopt;
        return graded->Grade;
    }

    // Named finds of one group of records (one first cluster) wait here until the group ends:
    // the best grade wins, and among equal grades the first, the most recent.
    void RecordNamed(NamedFind& named)
    {
        c_.Work.Named += named.Work;
        SettleNamed(named);
        const bool grouped = named.Find && !named.Find->Record.Extents.empty();
        if (groupOpen_ && (!grouped || named.FirstCluster != groupCluster_) && (named.StartKind || grouped))
            FlushGroup();
        if (!named.Find) {
            if (named.StartKind)
                c_.SurvivingNames.try_emplace(named.FirstCluster, *named.StartKind, named.Name);
            return;
        }
        if (!grouped) {
            RecordNow(named);
            return;
        }
        if (!groupOpen_) {
            groupOpen_ = true;
            groupCluster_ = named.FirstCluster;
            group_ = std::move(named);
            return;
        }
        if (named.Find->Record.Grade == FindGrade::Complete && group_.Find->Record.Grade != FindGrade::Complete)
            group_ = std::move(named);
    }

    void FlushGroup()
    {
        if (!groupOpen_)
            return;
        groupOpen_ = false;
        RecordNow(group_);
    }

    // Records a graded named file unless an earlier find holds one of its clusters. A complete
    // picture is kept from clusters that a damaged find holds on a guess only: its entry is sure
    // of them, the damaged find's was not.
    void RecordNow(NamedFind& named)
    {
        const bool complete = named.Find->Record.Grade == FindGrade::Complete;
        bool free = true;
        for (const FileExtent& extent : named.Find->Record.Extents) {
            const std::uint64_t end = extent.FirstCluster + extent.Clusters;
            if (complete ? c_.Taken.SurelyOverlaps(extent.FirstCluster, end) : c_.Taken.Overlaps(extent.FirstCluster, end))
                free = false;
        }
        if (!free) {
            if (named.StartKind)
                c_.SurvivingNames.try_emplace(named.FirstCluster, *named.StartKind, named.Name);
            return;
        }
        for (const FileExtent& extent : named.Find->Record.Extents) {
            if (complete)
                c_.Taken.Add(extent.FirstCluster, extent.FirstCluster + extent.Clusters);
            else
                c_.Taken.AddGuessed(extent.FirstCluster, extent.FirstCluster + extent.Clusters);
        }
        if (!complete && !named.Find->Record.Extents.empty())
            c_.Taken.Add(named.FirstCluster, named.FirstCluster + 1);
        c_.Record(std::move(*named.Find), named.Decoded);
    }

    // Whether a find surely holds the file's picture: the file could then not be recorded
    // whatever its grade. A FAT file's extents are a guess from its size: past its first cluster
    // they may run over other files' fragments between its own, which the threads grading named
    // files read on past as well (RecordNow then decides).
    bool HeldAlready(const DeletedFile& file) const
    {
        if (!file.ResidentData.empty())
            return false;
        if (GuessedExtents()) {
            const std::uint64_t first = file.Extents.front().FirstCluster;
            return c_.Taken.SurelyOverlaps(first, first + 1);
        }
        return ExtentsTaken(file.Extents, Wanted(file));
    }

    // Whether a find surely holds a cluster of the first bytes bytes of the extents.
    bool ExtentsTaken(const std::vector<FileExtent>& extents, std::uint64_t bytes) const
    {
        std::uint64_t needed = ClustersFor(std::min(bytes, ThoroughPictureCap), c_.Space.ClusterBytes());
        for (const FileExtent& extent : extents) {
            if (needed == 0)
                break;
            const std::uint64_t count = std::min<std::uint64_t>(extent.Clusters, needed);
            if (c_.Taken.SurelyOverlaps(extent.FirstCluster, extent.FirstCluster + count))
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
    WorkBudget budget_;                              // reading, walking and decoding the files
    WorkBudget extra_;                               // what SettleNamed reads on past them
    std::unordered_set<std::uint64_t> remembered_;   // ExtentsKey of each file admitted
    bool groupOpen_ = false;
    std::uint64_t groupCluster_ = 0;
    NamedFind group_;
};

} // namespace

bool RunNamedFilePass(ThoroughContext& context)
{
    return NamedFilePass(context).Run();
}
