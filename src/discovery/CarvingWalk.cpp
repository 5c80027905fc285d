#include "discovery/CarvingWalk.h"

#include "discovery/ExtentPieces.h"
#include "discovery/FindGrade.h"
#include "discovery/FragmentedFind.h"
#include "discovery/OrderedWork.h"
#include "discovery/PictureEnd.h"
#include "discovery/ReadWindow.h"
#include "discovery/ScanSteps.h"
#include "discovery/ThoroughSignature.h"
#include "discovery/WorkBudget.h"

#include <algorithm>
#include <deque>
#include <optional>
#include <span>
#include <vector>

namespace {

// Grades the picture of length bytes from cluster on, read a piece at a time.
std::optional<GradedPicture> GradeCarved(const OpenVolume& volume, PictureObjects& pictures, ImageKind kind,
                                         std::uint64_t cluster, std::uint64_t length, bool endFound, PixelBitmap& decoded,
                                         bool shown)
{
    const std::uint64_t clusterBytes = volume.Layout().ClusterBytes();
    ExtentPieces pieces(volume, {FileExtent{cluster, ClustersFor(length, clusterBytes)}}, length);
    return GradePicture(pictures, kind, pieces.Bytes(), endFound, decoded, shown);
}

// Bytes one read of the carving walk takes when nothing asks for more.
constexpr std::uint64_t ReadChunkBytes = ReadWindow::PieceBytes;

// Bytes of carved pictures waiting for the grading threads before the walk waits for them (the
// threads read them again from the volume, a piece at a time).
constexpr std::uint64_t PendingGradeBytes = std::uint64_t{16} << 20;

// The work thrown away by going back after a picture that did not grade is kept under this
// share of what the walk of one thread spent: past it the walk waits for each grade.
constexpr std::uint64_t SpeculationShare = 8;

class CarvingWalk {
public:
    explicit CarvingWalk(ThoroughContext& context) : c_(context), window_(context.Volume, context.Space) {}

    void Run()
    {
        budget_.Earn(std::min(CarvingHeadStartBytes, WorkPerFreeByte * c_.Work.FreeBytes));
        Walk();
        c_.Work.Carving = budget_.Spent();
        c_.Work.Speculated = speculated_;
    }

private:
    void Walk()
    {
        const std::uint64_t first = c_.Space.First();
        const std::uint64_t total = c_.Space.End() - first;
        chunkClusters_ = std::max<std::uint64_t>(1, ReadChunkBytes / c_.Space.ClusterBytes());
        measureStep_ = ClustersFor(ThoroughPictureCap, c_.Space.ClusterBytes()) + chunkClusters_;
        runEnd_ = first;
        walkAt_ = first;
        if (c_.Jobs > 1) {
            grading_.emplace(c_.Jobs);
            if (!grading_->Running())
                grading_.reset();
        }
        for (;;) {
            while (walkAt_ < c_.Space.End()) {
                if (c_.Stopped())
                    return;
                c_.GaugeAt(c_.NamedBytes + (walkAt_ - first) * c_.Space.ClusterBytes());
                c_.Host.ScanPosition((walkAt_ - first) * c_.Space.ClusterBytes(), total * c_.Space.ClusterBytes());
                walkAt_ += Step(walkAt_);
                if (stopped_)
                    return;
                while (pendingCount_ > 0) {
                    std::optional<CarvedGrade> grade = grading_->TakeOldestIfDone();
                    if (!grade)
                        break;
                    Settle(*grade);
                }
                if (settleNow_) {
                    settleNow_ = false;
                    while (pendingCount_ > 0)
                        if (!SettleOldest())
                            return;
                } else if (GradingFull() && !SettleOldest()) {
                    return;
                }
            }
            if (pendingCount_ == 0 || !SettleOldest())
                return;
        }
    }

    // Moves runEnd_ on over the free clusters not taken by a named find that follow it, by at
    // most one step, so that a vast free stretch is measured as the walk gets there, not all at
    // once between two pumps. False when the cluster at runEnd_ is not such a cluster.
    bool LengthenRun()
    {
        const std::uint64_t limit = std::min(c_.Space.End(), runEnd_ + measureStep_);
        std::uint64_t end = runEnd_;
        while (end < limit && c_.Space.Free(end) && !c_.Taken.Contains(end))
            ++end;
        const bool longer = end > runEnd_;
        runEnd_ = end;
        return longer;
    }

    // The clusters from cluster on that the walk has nothing to do at (in use, or taken by a
    // named find), at least the one at cluster and at most a stretch: passed in one step, as one
    // step each would pass them, with the gauge and position they would have left, so that the
    // used space of a large disk costs no pump per cluster.
    std::uint64_t Unwalkable(std::uint64_t cluster)
    {
        const std::uint64_t limit = std::min(c_.Space.End(), cluster + AllocatedStretch);
        std::uint64_t end = cluster + 1;
        while (end < limit && !(c_.Space.Free(end) && !c_.Taken.Contains(end)))
            ++end;
        if (end - cluster > 1) {
            const std::uint64_t first = c_.Space.First();
            const std::uint64_t clusterBytes = c_.Space.ClusterBytes();
            c_.GaugeAt(c_.NamedBytes + (end - 1 - first) * clusterBytes);
            c_.Host.ScanPosition((end - 1 - first) * clusterBytes, (c_.Space.End() - first) * clusterBytes);
        }
        return end - cluster;
    }

    // A carved picture handed to the grading threads, and how far the walk moved on from it on
    // the guess that it grades.
    struct CarvedCandidate {
        ImageKind Kind;
        std::uint64_t Cluster;
        std::uint64_t Length;
        std::uint64_t MovedOn;
        WorkBudget Budget;          // as it was once the candidate was paid for
        std::uint64_t WindowEnd;    // where the window and the measured run ended once it was followed
        std::uint64_t RunEnd;
        std::uint64_t Follows;      // pictures followed before it, itself included
        std::uint64_t WindowRead;   // bytes the window had read by then
    };

    struct CarvedGrade {
        CarvedCandidate Candidate;
        std::optional<GradedPicture> Graded;
        PixelBitmap Decoded;
    };

    // The clusters to move on by from cluster.
    std::uint64_t Step(std::uint64_t cluster)
    {
        if (cluster >= runEnd_) {
            runEnd_ = cluster;
            if (!LengthenRun())
                return Unwalkable(cluster);
        }
        if (!window_.Covers(cluster)) {
            // Right after the window it grows, so that the bytes of pictures still grading stay.
            if (cluster != window_.End())
                window_.Reset(cluster);
            const std::uint64_t count = std::min(chunkClusters_, runEnd_ - cluster);
            // Unreadable: passed over, as the default scans pass over a run they cannot read.
            if (!window_.Extend(count)) {
                window_.Reset(cluster + count);
                return Passed(count);
            }
        }
        // Should the oldest picture on the threads not grade, the walk comes back to the cluster
        // after its first; the clusters from there on stay covered.
        const std::uint64_t keep = pendingStarts_.empty() ? cluster : std::min(cluster, pendingStarts_.front() + 1);
        window_.DropBefore(std::max(keep, window_.First()));
        return Passed(Candidate(cluster));
    }

    // Each free cluster the walk passes earns its share of the work.
    std::uint64_t Passed(std::uint64_t clusters)
    {
        budget_.Earn(clusters * c_.Space.ClusterBytes() * WorkPerFreeByte);
        return clusters;
    }

    // Tests the candidate at cluster and follows it when it is one; the clusters to move on by.
    std::uint64_t Candidate(std::uint64_t cluster)
    {
        const std::uint64_t clusterBytes = c_.Space.ClusterBytes();
        const auto kind = ThoroughSignature(window_.Cluster(cluster));
        if (!kind)
            return 1;
        ++follows_;
        const Followed followed = Follow(*kind, cluster);
        if (followed.Length == 0)
            return 1;
        // A walk that broke without saying where left the picture's last cluster unknown: the next
        // start is then tried right after its first, so no picture behind it is passed over.
        const std::uint64_t movedOn = followed.EndUnknown ? 1 : ClustersFor(followed.Length, clusterBytes);

        budget_.Spend(followed.Length);
        // Graded here, as without threads, once going back has thrown away more than its share
        // of the work: the walk then waits for each grade anyway.
        const bool guess = speculated_ <= budget_.Spent() / SpeculationShare;
        if (grading_ && (guess || pendingCount_ > 0)) {
            // Graded on the threads while the walk goes on as if it grades; should it not, the
            // walk comes back to the cluster after it.
            ++pendingCount_;
            pendingBytes_ += followed.Length;
            pendingStarts_.push_back(cluster);
            settleNow_ = !guess;
            const CarvedCandidate candidate{*kind,          cluster, followed.Length, movedOn,           budget_,
                                            window_.End(), runEnd_, follows_,        window_.BytesRead()};
            grading_->Give([candidate, &volume = c_.Volume, endFound = followed.EndFound,
                            shown = c_.Finds.ShowsPictures()](PictureObjects& pictures) {
                CarvedGrade grade{candidate, std::nullopt, {}};
                grade.Graded = GradeCarved(volume, pictures, candidate.Kind, candidate.Cluster, candidate.Length, endFound,
                                           grade.Decoded, shown);
                return grade;
            });
            return movedOn;
        }
        const auto graded = GradeCarved(c_.Volume, c_.Finds.Pictures(), *kind, cluster, followed.Length,
                                        followed.EndFound, decoded_, c_.Finds.ShowsPictures());
        if (const auto fragments = Fragments(*kind, cluster, graded, c_.Finds.Pictures(), budget_))
            return *fragments;
        if (!graded)
            return 1;
        RecordCarved(*kind, cluster, followed.Length, *graded, decoded_);
        return movedOn;
    }

    // A picture that did not grade complete as it lay is tried in fragments; when they grade
    // better they are recorded, their clusters taken, and the walk goes on after the first
    // fragment: the clusters between belong to other files. The clusters to move on by.
    // The search reads, walks and decodes only as far as budget pays, and is paid from it.
    std::optional<std::uint64_t> Fragments(ImageKind kind, std::uint64_t cluster, const std::optional<GradedPicture>& graded,
                                           PictureObjects& pictures, WorkBudget& budget)
    {
        std::optional<FindGrade> contiguous;
        if (graded)
            contiguous = graded->Grade;
        std::uint64_t work = 0;
        auto fragments = FindFragments(c_.Volume, c_.Space, &c_.Taken, kind, cluster, contiguous, pictures, budget.Left(), work);
        budget.Spend(work);
        if (!fragments)
            return std::nullopt;
        ThoroughFind find = GradedFind(kind, cluster, fragments->Length, fragments->Graded);
        find.Record.Extents = fragments->Extents;
        for (const FileExtent& extent : find.Record.Extents)
            c_.Taken.Add(extent.FirstCluster, extent.FirstCluster + extent.Clusters);
        const std::uint64_t movedOn = find.Record.Extents.front().Clusters;
        Name(find);
        c_.Record(std::move(find), fragments->Decoded);
        // The run is measured afresh: the later fragments are taken now.
        runEnd_ = cluster + movedOn;
        return movedOn;
    }

    struct Followed {
        std::uint64_t Length = 0;   // 0: nothing to grade
        bool EndFound = false;
        bool EndUnknown = false;
    };

    // Follows the picture starting at cluster over the clusters after it, reading more as its
    // end walk asks. Sets stopped_ when a stop is confirmed meanwhile.
    // The walk and the decoding after it are paid from the budget: the walk goes no further than
    // a third of what is left (its growing reads walk its bytes twice at most, the decoder once),
    // and always one cluster, which the cluster passed more than pays for. A picture cut there is
    // graded as one cut off. The walk reads the picture through pieces of its own, from its
    // start each time the window grew, as it would over the window's bytes held whole.
    Followed Follow(ImageKind kind, std::uint64_t cluster)
    {
        const std::uint64_t clusterBytes = c_.Space.ClusterBytes();
        const std::uint64_t most = std::min(ThoroughPictureCap, std::max(clusterBytes, budget_.Left() / 3));
        Followed followed;
        for (;;) {
            const std::uint64_t covered = window_.End() - cluster;
            ExtentPieces pieces(c_.Volume, {FileExtent{cluster, covered}}, std::min(covered * clusterBytes, most));
            const PiecedBytes bytes = pieces.Bytes();
            const PictureEnd end = FindPictureEnd(kind, bytes);
            // Read before, the clusters no longer read: nothing to grade.
            if (bytes.Failed())
                return {};
            budget_.Spend(end.Reached);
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
            // Cut off by the end of the free run, by the cap or by the budget.
            if (bytes.size() >= most || (window_.End() >= runEnd_ && !LengthenRun())) {
                followed.Length = bytes.size();
                return followed;
            }
            if (c_.Stopped()) {
                stopped_ = true;
                return {};
            }
            // Growing reads: the walk is redone over twice the bytes, so its total cost stays linear.
            const std::uint64_t held = window_.End() - cluster;
            const std::uint64_t more = std::min({std::max(held, chunkClusters_), runEnd_ - window_.End(),
                                                 ClustersFor(most, clusterBytes) + 1 - held});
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
        find.Record.Extents.push_back(FileExtent{cluster, ClustersFor(length, c_.Space.ClusterBytes())});
        Name(find);
        c_.Record(std::move(find), decoded);
    }

    // A damaged find takes the name of a deleted file that started there with a picture of its
    // kind; the grade says it is damaged.
    void Name(ThoroughFind& find) const
    {
        if (find.Record.Grade != FindGrade::Damaged)
            return;
        const auto name = c_.SurvivingNames.find(find.Record.FirstCluster);
        if (name != c_.SurvivingNames.end() && name->second.first == find.Kind)
            find.Record.OriginalName = name->second.second;
    }

    // Enough pictures wait for the threads to keep them busy; more would only hold memory.
    bool GradingFull() const
    {
        return pendingCount_ > 0 &&
               (pendingCount_ >= 2 * static_cast<std::size_t>(c_.Jobs) || pendingBytes_ >= PendingGradeBytes);
    }

    // Waits for the oldest picture on the threads and settles it. False once a stop is confirmed.
    bool SettleOldest()
    {
        std::optional<CarvedGrade> grade = grading_->TakeOldest([this] { return !c_.Stopped(); });
        if (!grade)
            return false;
        Settle(*grade);
        return true;
    }

    // Records the oldest picture on the threads when it graded, in fragments when that grades
    // better. When it was found in fragments, or did not grade and the walk had moved on past
    // it, the walk goes back to the cluster after its first fragment (after its first cluster)
    // and what was given since is dropped: the finds are those of a walk that grades each
    // picture itself.
    void Settle(CarvedGrade& grade)
    {
        const CarvedCandidate& candidate = grade.Candidate;
        --pendingCount_;
        pendingBytes_ -= candidate.Length;
        pendingStarts_.pop_front();
        // The fragments are sought with the budget the walk of one thread had at the candidate.
        WorkBudget then = candidate.Budget;
        const auto fragments = Fragments(candidate.Kind, candidate.Cluster, grade.Graded, c_.Finds.Pictures(), then);
        if (fragments) {
            GoBack(candidate, then, *fragments, candidate.Cluster + *fragments);
            return;
        }
        if (grade.Graded)
            RecordCarved(candidate.Kind, candidate.Cluster, candidate.Length, *grade.Graded, grade.Decoded);
        const std::uint64_t movedOn = grade.Graded ? candidate.MovedOn : 1;
        // The walk went on without the search and pays for it now; a picture it followed since
        // had less to spend on one thread, so it is followed again.
        const std::uint64_t searched = then.Spent() - candidate.Budget.Spent();
        if (movedOn == candidate.MovedOn && (searched == 0 || follows_ == candidate.Follows)) {
            budget_.Spend(searched);
            return;
        }
        GoBack(candidate, then, movedOn, candidate.RunEnd);
    }

    // Back to the walk of one thread as it was once the candidate moved it on by movedOn (its
    // first fragment, one cluster, or its length): its budget, window and measured run then, with
    // the work given since thrown away.
    void GoBack(const CarvedCandidate& candidate, const WorkBudget& then, std::uint64_t movedOn, std::uint64_t runEnd)
    {
        speculated_ += budget_.Spent() - candidate.Budget.Spent() + window_.BytesRead() - candidate.WindowRead +
                       ReadWindow::AgainBytes;
        budget_ = then;
        Passed(movedOn);
        grading_->DropAll();
        pendingCount_ = 0;
        pendingBytes_ = 0;
        walkAt_ = candidate.Cluster + movedOn;
        pendingStarts_.clear();
        runEnd_ = runEnd;
        window_.Restore(std::min(walkAt_, candidate.WindowEnd), candidate.WindowEnd);
    }

    ThoroughContext& c_;
    ReadWindow window_;
    std::uint64_t walkAt_ = 0;        // the cluster the carving walk tests next
    std::uint64_t runEnd_ = 0;        // the free run the walk is in ends here, as far as measured
    std::uint64_t chunkClusters_ = 1;
    std::uint64_t measureStep_ = 1;
    PixelBitmap decoded_;
    bool stopped_ = false;            // a stop was confirmed inside a step
    // The threads grading carved pictures, when Jobs is above 1, and the pictures and bytes
    // given to them and not yet settled.
    std::optional<OrderedWork<PictureObjects, CarvedGrade>> grading_;
    std::size_t pendingCount_ = 0;
    std::uint64_t pendingBytes_ = 0;
    std::deque<std::uint64_t> pendingStarts_;   // the first cluster of each, oldest first
    bool settleNow_ = false;          // the walk waits for every grade before it goes on
    std::uint64_t follows_ = 0;       // pictures followed so far
    std::uint64_t speculated_ = 0;    // work thrown away by going back
    WorkBudget budget_;
};

} // namespace

void RunCarvingWalk(ThoroughContext& context)
{
    CarvingWalk(context).Run();
}
