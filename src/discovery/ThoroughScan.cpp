#include "discovery/FindGrade.h"
#include "discovery/FreeClusters.h"
#include "discovery/OrderedWork.h"
#include "discovery/PictureEnd.h"
#include "discovery/ScanSteps.h"
#include "discovery/ThoroughFinds.h"
#include "discovery/ThoroughSignature.h"
#include "volume/DeletedFiles.h"
#include "volume/Unit0.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace {

// Bytes one read of the carving walk takes when nothing asks for more.
constexpr std::uint64_t ReadChunkBytes = std::uint64_t{1} << 20;

// Bytes of carved pictures waiting for the grading threads before the walk waits for them.
constexpr std::uint64_t PendingGradeBytes = std::uint64_t{16} << 20;

// Cluster ranges [first, end) that named finds hold; carving starts no picture inside them.
class TakenClusters {
public:
    bool Overlaps(std::uint64_t first, std::uint64_t end) const
    {
        auto after = ranges_.lower_bound(end);   // first range starting at or past end
        if (after == ranges_.begin())
            return false;
        return std::prev(after)->second > first;
    }
    bool Contains(std::uint64_t cluster) const { return Overlaps(cluster, cluster + 1); }
    void Add(std::uint64_t first, std::uint64_t end) { ranges_.emplace(first, end); }

private:
    std::map<std::uint64_t, std::uint64_t> ranges_;
};

// The bytes of a stretch of consecutive clusters, read from the volume as the walk needs them.
// Each cluster is read once while the walk stays in one free run; bytes behind the walk are
// dropped lazily, so a step of one cluster costs no copy.
class ReadWindow {
public:
    ReadWindow(const OpenVolume& volume, const FreeClusters& space)
        : volume_(volume), space_(space), clusterBytes_(space.ClusterBytes())
    {
    }

    void Reset(std::uint64_t first)
    {
        bytes_.clear();
        skip_ = 0;
        first_ = first;
    }
    std::uint64_t First() const { return first_; }
    std::uint64_t End() const { return first_ + (bytes_.size() - skip_) / clusterBytes_; }
    bool Covers(std::uint64_t cluster) const { return cluster >= first_ && cluster < End(); }

    // Forgets the clusters before cluster, which must be covered.
    void DropBefore(std::uint64_t cluster)
    {
        skip_ += static_cast<std::size_t>((cluster - first_) * clusterBytes_);
        first_ = cluster;
        if (skip_ > bytes_.size() / 2) {
            bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(skip_));
            skip_ = 0;
        }
    }

    // Reads count more clusters after End(). False (nothing added) when the read fails.
    bool Extend(std::uint64_t count)
    {
        const std::uint64_t bytes = count * clusterBytes_;
        if (count == 0 || bytes > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
            return false;
        const std::uint64_t sector = space_.Sector(End());
        const std::size_t at = bytes_.size();
        bytes_.resize(at + static_cast<std::size_t>(bytes));
        if (!volume_.ReadVolumeSectors(sector, bytes_.data() + at, static_cast<std::int32_t>(bytes))) {
            bytes_.resize(at);
            return false;
        }
        return true;
    }

    // The bytes from the start of cluster (covered) to the end of the window.
    std::span<const std::uint8_t> From(std::uint64_t cluster) const
    {
        const std::size_t offset = skip_ + static_cast<std::size_t>((cluster - first_) * clusterBytes_);
        return std::span(bytes_).subspan(offset);
    }

private:
    const OpenVolume& volume_;
    const FreeClusters& space_;
    std::uint64_t clusterBytes_;
    std::vector<std::uint8_t> bytes_;
    std::size_t skip_ = 0;
    std::uint64_t first_ = 0;
};

ImageKinds KindsOf(ImageKind kind)
{
    ImageKinds kinds;
    kinds.Add(kind);
    return kinds;
}

// A picture that graded: its kind and the record its entry will carry.
struct ThoroughFind {
    ImageKind Kind = ImageKind::Jpg;
    ThoroughRecord Record;
};

// The find of a picture that graded, before its name and extents are known.
ThoroughFind GradedFind(ImageKind kind, std::uint64_t firstCluster, std::uint64_t length, const GradedPicture& graded)
{
    ThoroughFind find;
    find.Kind = kind;
    find.Record.FirstCluster = firstCluster;
    find.Record.Length = length;
    find.Record.Width = graded.Width;
    find.Record.Height = graded.Height;
    find.Record.Grade = graded.Grade;
    return find;
}

std::uint64_t ClustersFor(std::uint64_t bytes, std::uint64_t clusterBytes)
{
    return (bytes + clusterBytes - 1) / clusterBytes;
}

class ThoroughScan {
public:
    ThoroughScan(const OpenVolume& volume, ScanHost& host, FoundImages& finds, int jobs)
        : volume_(volume), host_(host), finds_(finds), jobs_(jobs), space_(volume.Layout()),
          window_(volume, space_)
    {
    }

    void Run()
    {
        if (space_.End() <= space_.First())
            return;
        // Known before the named files are read, so that a stop among them reports the size.
        host_.ScanPosition(0, (space_.End() - space_.First()) * space_.ClusterBytes());
        if (!NamedFiles())
            return;
        Carve();
        // The last steps leave the gauge short of the end it reached.
        if (host_.OperationRunning())
            GaugeTo(100);
    }

private:
    bool Stopped()
    {
        host_.PumpMessages();
        return !host_.OperationRunning();
    }

    // The gauge runs over the whole walk: the named files' bytes first, then the volume's
    // clusters. It catches up at each step, so a few large named files move it as far as their
    // bytes go.
    void GaugeAt(std::uint64_t done)
    {
        const std::uint64_t total = namedBytes_ + (space_.End() - space_.First()) * space_.ClusterBytes();
        GaugeTo(static_cast<int>(std::min<std::uint64_t>(100, done * 100 / total)));
    }

    void GaugeTo(int percent)
    {
        for (int point = 0; point < 100 && host_.GaugePercent() < percent; ++point)
            host_.AdvanceGauge();
    }

    // What a named file weighs on the gauge: the bytes read for it at most.
    static std::uint64_t GaugeBytes(const DeletedFile& file) { return std::min<std::uint64_t>(file.Size, ThoroughPictureCap); }

    // Deleted files whose clusters are all still free and whose bytes are a picture, recorded in
    // the order the file system lists them. False once a stop is confirmed.
    bool NamedFiles()
    {
        std::vector<DeletedFile> files;
        try {
            files = volume_.Layout().FileSystemKind == FileSystemKind::Ntfs ? ListDeletedNtfsFiles(volume_)
                                                                             : ListDeletedFatFiles(volume_);
        } catch (const std::exception&) {
            // Without the list the carving walk still finds the pictures, nameless.
        }
        for (const DeletedFile& file : files)
            namedBytes_ += GaugeBytes(file);
        if (jobs_ > 1 && files.size() > 1) {
            if (const auto done = NamedFilesOnThreads(files))
                return *done;
        }
        std::vector<std::uint8_t> bytes;
        std::uint64_t done = 0;
        for (DeletedFile& file : files) {
            if (Stopped())
                return false;
            GaugeAt(done);
            done += GaugeBytes(file);
            // Reading a file that a find already holds would only be wasted.
            if (!file.ResidentData.empty() || !ExtentsTaken(file.Extents, file.Size)) {
                NamedFind named = GradeNamedFile(file, bytes, finds_.Pictures());
                RecordNamed(named);
            }
        }
        return true;
    }

    // A named file graded: the find, unless it is none, with its decoded picture.
    struct NamedFind {
        std::optional<ThoroughFind> Find;
        PixelBitmap Decoded;
    };

    // What a thread that grades named files keeps from one to the next.
    struct NamedState {
        PictureObjects Pictures;
        std::vector<std::uint8_t> Bytes;
    };

    // The files are read and graded on jobs_ threads of their own while this one pumps and
    // records each in list order as soon as it is ready, so the finds are the same as on one
    // thread. nullopt when no thread could be started; else false once a stop is confirmed.
    std::optional<bool> NamedFilesOnThreads(const std::vector<DeletedFile>& files)
    {
        OrderedWork<NamedState, NamedFind> work(jobs_);
        if (!work.Running())
            return std::nullopt;
        // A few files ahead per thread keep them busy; more would only hold finds in memory.
        const std::size_t ahead = 4 * static_cast<std::size_t>(jobs_);
        std::size_t given = 0;
        std::uint64_t done = 0;
        for (std::size_t taken = 0; taken < files.size(); ++taken) {
            for (; given < files.size() && given - taken < ahead; ++given) {
                const DeletedFile* file = &files[given];
                work.Give([this, file](NamedState& state) { return GradeNamedFile(*file, state.Bytes, state.Pictures); });
            }
            if (Stopped())
                return false;
            GaugeAt(done);
            done += GaugeBytes(files[taken]);
            std::optional<NamedFind> named = work.TakeOldest([this] { return !Stopped(); });
            if (!named)
                return false;
            RecordNamed(*named);
        }
        return true;
    }

    // Reads a deleted file whose clusters are all still free, cuts it at its picture's end and
    // grades it. Only reads the volume, so several threads may run it at once.
    NamedFind GradeNamedFile(const DeletedFile& file, std::vector<std::uint8_t>& bytes, PictureObjects& pictures) const
    {
        NamedFind named;
        try {
            const std::uint64_t wanted = std::min<std::uint64_t>(file.Size, ThoroughPictureCap);
            std::uint64_t firstCluster = 0;
            if (!file.ResidentData.empty()) {
                bytes.assign(file.ResidentData.begin(),
                             file.ResidentData.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(wanted, file.ResidentData.size())));
            } else {
                if (wanted == 0 || file.Extents.empty() || !ExtentsFree(file.Extents, wanted))
                    return named;
                firstCluster = file.Extents.front().FirstCluster;
                // The first cluster tells whether the rest is worth reading.
                if (!ReadExtents(file.Extents, std::min(wanted, space_.ClusterBytes()), bytes) || !ThoroughSignature(bytes))
                    return named;
                if (!ReadExtents(file.Extents, wanted, bytes))
                    return named;
            }
            const auto kind = ThoroughSignature(bytes);
            if (!kind)
                return named;

            const PictureEnd end = FindPictureEnd(*kind, bytes);
            const bool endFound = end.State == PictureEndState::Found;
            const std::uint64_t length = endFound ? std::min<std::uint64_t>(end.End, bytes.size()) : bytes.size();
            const auto graded = GradePicture(pictures, *kind, std::span(bytes.data(), static_cast<std::size_t>(length)),
                                             endFound, named.Decoded);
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
        if (!named.Find)
            return;
        for (const FileExtent& extent : named.Find->Record.Extents)
            if (taken_.Overlaps(extent.FirstCluster, extent.FirstCluster + extent.Clusters))
                return;
        for (const FileExtent& extent : named.Find->Record.Extents)
            taken_.Add(extent.FirstCluster, extent.FirstCluster + extent.Clusters);
        Record(std::move(*named.Find), named.Decoded);
    }

    // Whether a find already holds a cluster of the first bytes bytes of the extents.
    bool ExtentsTaken(const std::vector<FileExtent>& extents, std::uint64_t bytes) const
    {
        std::uint64_t needed = ClustersFor(std::min(bytes, ThoroughPictureCap), space_.ClusterBytes());
        for (const FileExtent& extent : extents) {
            if (needed == 0)
                break;
            const std::uint64_t count = std::min<std::uint64_t>(extent.Clusters, needed);
            if (taken_.Overlaps(extent.FirstCluster, extent.FirstCluster + count))
                return true;
            needed -= count;
        }
        return false;
    }

    // Every cluster holding the first bytes bytes is free.
    bool ExtentsFree(const std::vector<FileExtent>& extents, std::uint64_t bytes) const
    {
        const std::uint64_t size = space_.ClusterBytes();
        std::uint64_t needed = ClustersFor(bytes, size);
        for (const FileExtent& extent : extents) {
            if (needed == 0)
                break;
            const std::uint64_t count = std::min<std::uint64_t>(extent.Clusters, needed);
            if (count == 0)
                return false;
            for (std::uint64_t i = 0; i < count; ++i)
                if (!space_.Free(extent.FirstCluster + i))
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
            const std::uint64_t clusters = std::min<std::uint64_t>(extent.Clusters, ClustersFor(bytes - done, space_.ClusterBytes()));
            const std::uint64_t part = std::min(bytes - done, clusters * space_.ClusterBytes());
            if (part > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())
                || !volume_.ReadVolumeSectors(space_.Sector(extent.FirstCluster), out.data() + done, static_cast<std::int32_t>(part)))
                return false;
            done += part;
        }
        return done == bytes;
    }

    // The extents cut to the clusters that hold the first length bytes.
    std::vector<FileExtent> ExtentsFor(const std::vector<FileExtent>& extents, std::uint64_t length) const
    {
        std::vector<FileExtent> cut;
        std::uint64_t needed = ClustersFor(length, space_.ClusterBytes());
        for (FileExtent extent : extents) {
            if (needed == 0)
                break;
            extent.Clusters = static_cast<decltype(extent.Clusters)>(std::min<std::uint64_t>(extent.Clusters, needed));
            needed -= extent.Clusters;
            cut.push_back(extent);
        }
        return cut;
    }

    void Record(ThoroughFind find, const PixelBitmap& decoded)
    {
        const FoundCluster cluster = KeptCluster(find.Record.FirstCluster);
        finds_.RecordFind(KindsOf(find.Kind), decoded, cluster, std::make_shared<const ThoroughRecord>(std::move(find.Record)));
    }

    // Moves runEnd_ on over the free clusters not taken by a named find that follow it, by at
    // most one step, so that a vast free stretch is measured as the walk gets there, not all at
    // once between two pumps. False when the cluster at runEnd_ is not such a cluster.
    bool LengthenRun()
    {
        const std::uint64_t limit = std::min(space_.End(), runEnd_ + measureStep_);
        std::uint64_t end = runEnd_;
        while (end < limit && space_.Free(end) && !taken_.Contains(end))
            ++end;
        const bool longer = end > runEnd_;
        runEnd_ = end;
        return longer;
    }

    // A carved picture handed to the grading threads, and how far the walk moved on from it on
    // the guess that it grades.
    struct CarvedCandidate {
        ImageKind Kind;
        std::uint64_t Cluster;
        std::uint64_t Length;
        std::uint64_t MovedOn;
    };

    struct CarvedGrade {
        CarvedCandidate Candidate;
        std::optional<GradedPicture> Graded;
        PixelBitmap Decoded;
    };

    void Carve()
    {
        const std::uint64_t first = space_.First();
        const std::uint64_t total = space_.End() - first;
        chunkClusters_ = std::max<std::uint64_t>(1, ReadChunkBytes / space_.ClusterBytes());
        measureStep_ = ClustersFor(ThoroughPictureCap, space_.ClusterBytes()) + chunkClusters_;
        runEnd_ = first;
        walkAt_ = first;
        if (jobs_ > 1) {
            grading_.emplace(jobs_);
            if (!grading_->Running())
                grading_.reset();
        }
        for (;;) {
            while (walkAt_ < space_.End()) {
                if (Stopped())
                    return;
                GaugeAt(namedBytes_ + (walkAt_ - first) * space_.ClusterBytes());
                host_.ScanPosition((walkAt_ - first) * space_.ClusterBytes(), total * space_.ClusterBytes());
                walkAt_ += Step(walkAt_);
                if (stopped_)
                    return;
                while (pendingCount_ > 0) {
                    std::optional<CarvedGrade> grade = grading_->TakeOldestIfDone();
                    if (!grade)
                        break;
                    Settle(*grade);
                }
                if (GradingFull() && !SettleOldest())
                    return;
            }
            if (pendingCount_ == 0 || !SettleOldest())
                return;
        }
    }

    // The clusters to move on by from cluster.
    std::uint64_t Step(std::uint64_t cluster)
    {
        if (cluster >= runEnd_) {
            runEnd_ = cluster;
            if (!LengthenRun())
                return 1;
        }
        if (!window_.Covers(cluster)) {
            window_.Reset(cluster);
            const std::uint64_t count = std::min(chunkClusters_, runEnd_ - cluster);
            // Unreadable: passed over, as the default scans pass over a run they cannot read.
            if (!window_.Extend(count))
                return count;
        }
        window_.DropBefore(cluster);
        return Candidate(cluster);
    }

    // Tests the candidate at cluster and follows it when it is one; the clusters to move on by.
    std::uint64_t Candidate(std::uint64_t cluster)
    {
        const std::uint64_t clusterBytes = space_.ClusterBytes();
        const auto kind = ThoroughSignature(window_.From(cluster).first(static_cast<std::size_t>(clusterBytes)));
        if (!kind)
            return 1;
        const Followed followed = Follow(*kind, cluster);
        if (followed.Length == 0)
            return 1;
        const std::span<const std::uint8_t> picture = window_.From(cluster).first(static_cast<std::size_t>(followed.Length));
        // A walk that broke without saying where left the picture's last cluster unknown: the next
        // start is then tried right after its first, so no picture behind it is passed over.
        const std::uint64_t movedOn = followed.EndUnknown ? 1 : ClustersFor(followed.Length, clusterBytes);

        if (grading_) {
            // Graded on the threads while the walk goes on as if it grades; should it not, the
            // walk comes back to the cluster after it.
            std::vector<std::uint8_t> bytes(picture.begin(), picture.end());
            ++pendingCount_;
            pendingBytes_ += bytes.size();
            const CarvedCandidate candidate{*kind, cluster, followed.Length, movedOn};
            grading_->Give([candidate, bytes = std::move(bytes), endFound = followed.EndFound](PictureObjects& pictures) {
                CarvedGrade grade{candidate, std::nullopt, {}};
                grade.Graded = GradePicture(pictures, candidate.Kind, bytes, endFound, grade.Decoded);
                return grade;
            });
            return movedOn;
        }
        const auto graded = GradePicture(finds_.Pictures(), *kind, picture, followed.EndFound, decoded_);
        if (!graded)
            return 1;
        RecordCarved(*kind, cluster, followed.Length, *graded, decoded_);
        return movedOn;
    }

    struct Followed {
        std::uint64_t Length = 0;   // 0: nothing to grade
        bool EndFound = false;
        bool EndUnknown = false;
    };

    // Follows the picture starting at cluster over the clusters after it, reading more as its
    // end walk asks. Sets stopped_ when a stop is confirmed meanwhile.
    Followed Follow(ImageKind kind, std::uint64_t cluster)
    {
        const std::uint64_t clusterBytes = space_.ClusterBytes();
        Followed followed;
        for (;;) {
            const std::span<const std::uint8_t> bytes = window_.From(cluster);
            const PictureEnd end = FindPictureEnd(kind, bytes);
            if (end.State == PictureEndState::Found) {
                followed.Length = std::min<std::uint64_t>(end.End, bytes.size());
                followed.EndFound = true;
                return followed;
            }
            if (end.State == PictureEndState::Broken) {
                followed.EndUnknown = end.End == 0 || end.End > bytes.size();
                followed.Length = followed.EndUnknown ? bytes.size() : end.End;
                return followed;
            }
            // Cut off by the end of the free run or by the cap.
            if (bytes.size() >= ThoroughPictureCap || (window_.End() >= runEnd_ && !LengthenRun())) {
                followed.Length = std::min<std::uint64_t>(bytes.size(), ThoroughPictureCap);
                return followed;
            }
            if (Stopped()) {
                stopped_ = true;
                return {};
            }
            // Growing reads: the walk is redone over twice the bytes, so its total cost stays linear.
            const std::uint64_t held = window_.End() - cluster;
            const std::uint64_t more = std::min({std::max(held, chunkClusters_), runEnd_ - window_.End(),
                                                 ClustersFor(ThoroughPictureCap, clusterBytes) + 1 - held});
            if (!window_.Extend(more)) {
                followed.Length = bytes.size();
                return followed;
            }
        }
    }

    void RecordCarved(ImageKind kind, std::uint64_t cluster, std::uint64_t length, const GradedPicture& graded,
                      const PixelBitmap& decoded)
    {
        ThoroughFind find = GradedFind(kind, cluster, length, graded);
        find.Record.Extents.push_back(FileExtent{cluster, ClustersFor(length, space_.ClusterBytes())});
        Record(std::move(find), decoded);
    }

    // Enough pictures wait for the threads to keep them busy; more would only hold memory.
    bool GradingFull() const
    {
        return pendingCount_ > 0 &&
               (pendingCount_ >= 2 * static_cast<std::size_t>(jobs_) || pendingBytes_ >= PendingGradeBytes);
    }

    // Waits for the oldest picture on the threads and settles it. False once a stop is confirmed.
    bool SettleOldest()
    {
        std::optional<CarvedGrade> grade = grading_->TakeOldest([this] { return !Stopped(); });
        if (!grade)
            return false;
        Settle(*grade);
        return true;
    }

    // Records the oldest picture on the threads when it graded. When it did not and the walk had
    // moved on past it, the walk goes back to the cluster after its first and what was given
    // since is dropped: the finds are those of a walk that grades each picture itself.
    void Settle(CarvedGrade& grade)
    {
        const CarvedCandidate& candidate = grade.Candidate;
        --pendingCount_;
        pendingBytes_ -= candidate.Length;
        if (grade.Graded) {
            RecordCarved(candidate.Kind, candidate.Cluster, candidate.Length, *grade.Graded, grade.Decoded);
            return;
        }
        if (candidate.MovedOn == 1)
            return;
        grading_->DropAll();
        pendingCount_ = 0;
        pendingBytes_ = 0;
        walkAt_ = candidate.Cluster + 1;
        runEnd_ = walkAt_;       // measured afresh from there
        window_.Reset(walkAt_);  // read afresh from there
    }

    const OpenVolume& volume_;
    ScanHost& host_;
    FoundImages& finds_;
    int jobs_;
    FreeClusters space_;
    TakenClusters taken_;
    ReadWindow window_;
    std::uint64_t walkAt_ = 0;        // the cluster the carving walk tests next
    std::uint64_t runEnd_ = 0;        // the free run the walk is in ends here, as far as measured
    std::uint64_t chunkClusters_ = 1;
    std::uint64_t measureStep_ = 1;
    PixelBitmap decoded_;
    bool stopped_ = false;            // a stop was confirmed inside a step
    std::uint64_t namedBytes_ = 0;    // what the named files weigh on the gauge
    // The threads grading carved pictures, when jobs_ is above 1, and the pictures and bytes
    // given to them and not yet settled.
    std::optional<OrderedWork<PictureObjects, CarvedGrade>> grading_;
    std::size_t pendingCount_ = 0;
    std::uint64_t pendingBytes_ = 0;
};

} // namespace

void RunThoroughFind(const OpenVolume& volume, ScanHost& host, FoundImages& finds, int jobs) noexcept
{
    try {
        ThoroughScan scan(volume, host, finds, jobs);
        scan.Run();
    } catch (const std::exception&) {
        // Out of memory for the scan's own buffers: the finds made so far stay.
    }
}
