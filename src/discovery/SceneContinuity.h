// Whether a JPEG's data still shows its own scene after a cluster boundary. Without restart
// markers the Huffman codes of another photo's data decode on without a fault, often to an end
// marker, so the codes prove little about where a fragment ends or which one goes on from it.
// The picture does: its DC values (one per block, a picture at 1/8 scale) change little from one
// row of units to the next, while another photo's data, decoded on from this one's DC values,
// shows another scene at another brightness. The units after a boundary are compared with the
// row of units above them, against how much the rows before differ from theirs (the boundary
// pixel differences of the bifragment gap-carving literature, at block scale).
#pragma once

#include "discovery/JpegEntropyWalk.h"

#include <array>
#include <cstdint>
#include <map>
#include <vector>

// From the best to the worst.
enum class SpliceVerdict {
    Continuous,   // the scene goes on
    Unjudged,     // too near the scan's start or end to compare, or no DC quantizers
    Doubtful,     // differs more than the rows before, not enough to call it broken
    Broken,       // another scene
};

class SceneContinuity {
public:
    explicit SceneContinuity(std::uint64_t clusterBytes);

    // A trail for a walk going on from here at state over other bytes: it reads this one's units
    // before state's and keeps its own after. This one must outlive it unchanged below there.
    SceneContinuity Branch(const JpegWalkState& state) const;

    std::uint64_t ClusterBytes() const { return clusterBytes_; }

    // A walk starts from state: boundaries pending from an earlier walk are dropped unless it
    // goes on from where that one stopped.
    void Begin(const JpegWalkState& state);
    // The state at a unit's start, in walk order. False once a boundary the walk crossed is
    // judged Broken (BrokenAt says which).
    bool See(const JpegWalkState& state);
    // The walk ended: boundaries still pending are judged on the units they have.
    void Finish();

    // The first boundary of this walk judged Broken.
    std::uint64_t BrokenAt() const { return brokenAt_; }
    bool Broken() const { return broken_; }
    // Every boundary of this walk judged Broken, in the order judged.
    const std::vector<std::uint64_t>& Breaks() const { return breaks_; }
    // The verdict on the boundary at position (a multiple of the cluster size) the last time a
    // walk crossed it; Unjudged when none did.
    SpliceVerdict Verdict(std::uint64_t position) const;

private:
    struct Unit {
        std::int64_t Difference = 0;      // from the unit above, summed over the components
        std::int64_t Differences = 0;     // the sum of Difference over the scan so far
        std::int64_t Compared = 0;        // how many of those had a unit above
        std::array<std::int32_t, 4> Dc{};   // DC values times their quantizers
    };
    struct Pending {
        std::uint64_t Position = 0;
        std::uint64_t FirstUnit = 0;
        std::uint64_t ClusterUnits = 0;   // the units starting in the cluster after it, once known
    };

    const Unit* Find(std::uint64_t unit) const;
    void Add(std::uint64_t unit, const JpegWalkState& state);
    SpliceVerdict Judge(const Pending& pending, std::uint64_t units) const;
    SpliceVerdict JudgeWithin(const Pending& pending, std::uint64_t units) const;
    void Record(std::uint64_t position, SpliceVerdict verdict);

    std::uint64_t clusterBytes_;
    const SceneContinuity* below_ = nullptr;   // holds the units before first_ of a branch
    std::uint32_t scan_ = 0;
    std::uint32_t perRow_ = 0;
    int components_ = 0;
    std::uint64_t first_ = 0;                  // the unit units_[0] is
    std::vector<Unit> units_;
    std::uint64_t lastPosition_ = 0;
    bool walking_ = false;
    std::vector<Pending> pending_;
    std::map<std::uint64_t, SpliceVerdict> verdicts_;
    bool broken_ = false;
    std::vector<std::uint64_t> breaks_;
    std::uint64_t brokenAt_ = 0;
};
