#include "discovery/SceneContinuity.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Units after a boundary compared with the row above (at most a row): a whole row tells a
// horizontal edge of the scene from another scene far better than a few units do.
constexpr std::uint64_t WindowUnits = 128;
constexpr std::uint64_t FewestUnits = 4;
// A few units can look alike by chance; only this many show a splice continuous.
constexpr std::uint64_t ContinuousUnits = 32;
// How many units of the scan are kept beyond three rows: tries go back this far from where a
// walk stood (a few clusters of the smallest units).
constexpr std::uint64_t KeptUnits = 32768;

// Scores are mean differences from the unit above, in eighths of a level, per component, above
// the mean of the two rows before the boundary. Measured at 4 KiB clusters on Pillow photos
// (1024x768 and 0.5 to 5 MP, quality 85 to 95) walked whole and cut at thirds and halves with
// other photos' data after the cut: beyond 167, 3 true boundaries in 1000 and 965 splices in 1000
// score; a splice beyond the stricter 117 is doubtful.
constexpr std::int64_t BrokenSlack = 167;
constexpr std::int64_t ContinuousSlack = 117;

} // namespace

SceneContinuity::SceneContinuity(std::uint64_t clusterBytes) : clusterBytes_(std::max<std::uint64_t>(1, clusterBytes)) {}

SceneContinuity SceneContinuity::Branch(const JpegWalkState& state) const
{
    SceneContinuity branch(clusterBytes_);
    branch.below_ = this;
    branch.scan_ = scan_;
    branch.perRow_ = perRow_;
    branch.components_ = components_;
    branch.first_ = state.Mcu > 0 ? state.Mcu - 1 : 0;
    return branch;
}

void SceneContinuity::Begin(const JpegWalkState& state)
{
    broken_ = false;
    if (walking_ && state.Scan == scan_ && state.Mcu == first_ + units_.size() + 1)
        return;
    breaks_.clear();
    pending_.clear();
    walking_ = false;
}

const SceneContinuity::Unit* SceneContinuity::Find(std::uint64_t unit) const
{
    if (unit >= first_ && unit - first_ < units_.size())
        return &units_[static_cast<std::size_t>(unit - first_)];
    if (below_ && unit < first_)
        return below_->Find(unit);
    return nullptr;
}

void SceneContinuity::Add(std::uint64_t unit, const JpegWalkState& state)
{
    if (state.Scan != scan_) {
        // Another scan: another geometry; a branch no longer needs what it branched from.
        scan_ = state.Scan;
        perRow_ = state.McusPerRow;
        components_ = state.Components;
        for (int c = 0; c < state.Components; ++c)
            if (state.DcScale[static_cast<std::size_t>(c)] == 0)
                components_ = 0;
        below_ = nullptr;
        units_.clear();
        first_ = unit;
    }
    if (unit >= first_ && unit - first_ <= units_.size()) {
        units_.resize(static_cast<std::size_t>(unit - first_));   // a walk taken up again from here
    } else if (!(below_ && unit < first_ && units_.empty())) {
        units_.clear();
        below_ = nullptr;
    }
    if (units_.empty())
        first_ = unit;
    Unit added;
    for (int c = 0; c < components_; ++c) {
        const std::int64_t scaled = std::int64_t{state.Dc[static_cast<std::size_t>(c)]} * state.DcScale[static_cast<std::size_t>(c)];
        added.Dc[static_cast<std::size_t>(c)] = static_cast<std::int32_t>(std::clamp<std::int64_t>(scaled, -(1 << 24), 1 << 24));
    }
    const Unit* before = unit > 0 ? Find(unit - 1) : nullptr;
    const Unit* above = perRow_ > 0 && unit >= perRow_ ? Find(unit - perRow_) : nullptr;
    if (above) {
        for (int c = 0; c < components_; ++c)
            added.Difference += std::abs(std::int64_t{added.Dc[static_cast<std::size_t>(c)]} - above->Dc[static_cast<std::size_t>(c)]);
    }
    added.Differences = (before ? before->Differences : 0) + added.Difference;
    added.Compared = (before ? before->Compared : 0) + (above ? 1 : 0);
    units_.push_back(added);
    const std::uint64_t keep = 3 * std::uint64_t{perRow_} + KeptUnits;
    if (units_.size() > 2 * keep) {
        const std::size_t drop = units_.size() - static_cast<std::size_t>(keep);
        units_.erase(units_.begin(), units_.begin() + static_cast<std::ptrdiff_t>(drop));
        first_ += drop;
        below_ = nullptr;
    }
}

// A fragment may be shorter than the window: the units of the cluster after the boundary alone
// may show it going on where the window, reaching into the next gap, does not.
SpliceVerdict SceneContinuity::JudgeWithin(const Pending& pending, std::uint64_t units) const
{
    const SpliceVerdict window = Judge(pending, units);
    if (pending.ClusterUnits == 0 || pending.ClusterUnits >= units || window == SpliceVerdict::Continuous)
        return window;
    return std::min(window, Judge(pending, pending.ClusterUnits));
}

SpliceVerdict SceneContinuity::Judge(const Pending& pending, std::uint64_t units) const
{
    if (components_ == 0 || perRow_ == 0 || units < std::min<std::uint64_t>(FewestUnits, perRow_))
        return SpliceVerdict::Unjudged;
    const std::uint64_t first = pending.FirstUnit;
    const std::uint64_t rows = 2 * std::uint64_t{perRow_};
    const std::uint64_t from = first > rows ? first - rows : 0;
    const Unit* start = from > 0 ? Find(from - 1) : nullptr;
    const Unit* end = first > 0 ? Find(first - 1) : nullptr;
    const Unit* last = Find(first + units - 1);
    if (!end || !last || (from > 0 && !start))
        return SpliceVerdict::Unjudged;
    const std::int64_t baseCompared = end->Compared - (start ? start->Compared : 0);
    const std::int64_t compared = last->Compared - end->Compared;
    if (baseCompared < std::min<std::int64_t>(16, perRow_) || compared < static_cast<std::int64_t>(std::min<std::uint64_t>(FewestUnits, units)))
        return SpliceVerdict::Unjudged;
    const std::int64_t base = end->Differences - (start ? start->Differences : 0);
    const std::int64_t after = last->Differences - end->Differences;
    // after / compared against base / baseCompared + slack, without dividing.
    const auto beyond = [&](std::int64_t slack) {
        return after * baseCompared > (base + slack * components_ * baseCompared) * compared;
    };
    if (beyond(BrokenSlack))
        return SpliceVerdict::Broken;
    if (beyond(ContinuousSlack))
        return SpliceVerdict::Doubtful;
    if (compared < static_cast<std::int64_t>(std::min<std::uint64_t>(ContinuousUnits, perRow_)))
        return SpliceVerdict::Unjudged;
    return SpliceVerdict::Continuous;
}

void SceneContinuity::Record(std::uint64_t position, SpliceVerdict verdict)
{
    verdicts_[position] = verdict;
    if (verdict == SpliceVerdict::Broken) {
        if (!broken_)
            brokenAt_ = position;
        broken_ = true;
        breaks_.push_back(position);
    }
}

bool SceneContinuity::See(const JpegWalkState& state)
{
    if (state.Mcu == 0) {
        walking_ = false;   // a scan starts: nothing before it to compare with
        pending_.clear();
        return true;
    }
    Add(state.Mcu - 1, state);
    // Where the unit starts: its first bits may be in the byte before Position.
    const std::uint64_t position = state.Position - (state.BitCount > 0 && state.Position > 0 ? 1 : 0);
    // A walk taken up again at a unit that starts a cluster crosses that boundary too.
    const bool crossed = walking_ ? position / clusterBytes_ > lastPosition_ / clusterBytes_ : position % clusterBytes_ == 0;
    if (crossed) {
        for (Pending& earlier : pending_)
            if (earlier.ClusterUnits == 0)
                earlier.ClusterUnits = state.Mcu - 1 - earlier.FirstUnit;
        pending_.push_back({position / clusterBytes_ * clusterBytes_, state.Mcu - 1, 0});
    }
    walking_ = true;
    lastPosition_ = position;
    const std::uint64_t window = std::min<std::uint64_t>(WindowUnits, std::max<std::uint32_t>(perRow_, 1));
    while (!pending_.empty() && pending_.front().FirstUnit + window <= state.Mcu) {
        Record(pending_.front().Position, JudgeWithin(pending_.front(), window));
        pending_.erase(pending_.begin());
    }
    return !broken_;
}

void SceneContinuity::Finish()
{
    const std::uint64_t end = first_ + units_.size();
    for (const Pending& pending : pending_)
        Record(pending.Position, JudgeWithin(pending, end > pending.FirstUnit ? end - pending.FirstUnit : 0));
    pending_.clear();
}

SpliceVerdict SceneContinuity::Verdict(std::uint64_t position) const
{
    const auto found = verdicts_.find(position);
    return found == verdicts_.end() ? SpliceVerdict::Unjudged : found->second;
}
