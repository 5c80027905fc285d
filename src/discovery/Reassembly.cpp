#include "discovery/Reassembly.h"

#include "discovery/JpegEntropyWalk.h"
#include "discovery/SceneContinuity.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <deque>
#include <exception>

namespace {

// Where a walk ended, and from where on its break may lie.
struct Walked {
    JpegWalkEnd End = JpegWalkEnd::Damage;
    std::uint64_t Position = 0;
    std::uint64_t SplitFrom = 0;
    // The bytes before it carried the picture on as far as the walk can tell; the next fragment
    // starts after them.
    std::uint64_t Carried = 0;
};

class JpegWalker {
public:
    using State = JpegWalkState;
    using Trail = SceneContinuity;

    static std::optional<JpegWalker> Begin(SplicedBytes& bytes, State& state, const ReassemblyBounds& bounds)
    {
        auto walk = JpegEntropyWalk::Begin(bytes, state);
        if (!walk)
            return std::nullopt;
        return JpegWalker(std::move(*walk), bounds.LookBackBytes);
    }

    // With endAtBreak, a walk ends at the first cluster boundary after which the picture shows
    // another scene: the picture breaks there, or at the boundary before when the units just
    // after it still looked alike. Without, breaks are only noted in the trail.
    template <typename AtState>
    Walked Run(SplicedBytes& bytes, State& state, Trail& trail, std::optional<std::uint64_t> stopAt,
               const AtState& atState, bool endAtBreak) const
    {
        trail.Begin(state);
        const JpegWalkResult result = walk_.Run(bytes, state, stopAt, [&](const State& at) {
            atState(at);
            return trail.See(at) || !endAtBreak;
        });
        if (result.End != JpegWalkEnd::Stopped)
            trail.Finish();
        if (endAtBreak && trail.Broken()) {
            const std::uint64_t at = trail.BrokenAt();
            const std::uint64_t from = at > trail.ClusterBytes() ? at - trail.ClusterBytes() : 0;
            return {JpegWalkEnd::Damage, std::max(result.Position, at), from, at};
        }
        // Damage shows some way after the place it starts: a wrong code can decode as a right one.
        const std::uint64_t from = result.Position > lookBack_ ? result.Position - lookBack_ : 0;
        return {result.End, result.Position, result.End == JpegWalkEnd::OutOfBytes ? result.Position : from,
                result.Position};
    }

    // Coded data never repeats one byte value for long (0xFF is followed by a stuffed 0x00):
    // a cluster that starts so is unwritten or wiped space, not a fragment. Tries there would
    // decode on without a fault through zeros, their scene flat and never clearly broken.
    static bool MayStartFragment(ClusterArea& area, std::uint64_t cluster)
    {
        const std::uint64_t start = cluster * area.ClusterBytes();
        const std::uint64_t count = std::min<std::uint64_t>(UniformBytes, area.ClusterBytes());
        while (area.Size() < start + count)
            if (!area.ReadMore())
                return true;   // the try finds out
        const int first = area.At(start);
        for (std::uint64_t i = 1; i < count; ++i)
            if (area.At(start + i) != first)
                return true;
        return false;
    }

private:
    static constexpr std::uint64_t UniformBytes = 256;

    JpegWalker(JpegEntropyWalk walk, std::uint64_t lookBack) : walk_(std::move(walk)), lookBack_(lookBack) {}
    JpegEntropyWalk walk_;
    std::uint64_t lookBack_;
};

// A PNG's chunks, each checked by its CRC: a break lies inside the first chunk that fails.
class PngWalker {
public:
    struct State {
        std::uint64_t Position = 0;   // a chunk's start
    };
    // The CRCs tell a break exactly: a splice a walk goes past is sound.
    struct Trail {
        explicit Trail(std::uint64_t) {}
        Trail Branch(const State&) const { return *this; }
        SpliceVerdict Verdict(std::uint64_t) const { return SpliceVerdict::Continuous; }
        std::vector<std::uint64_t> Breaks() const { return {}; }
    };

    // Deflate's stored blocks may hold long runs of one byte.
    static bool MayStartFragment(ClusterArea&, std::uint64_t) { return true; }

    static std::optional<PngWalker> Begin(SplicedBytes& bytes, State& state, const ReassemblyBounds&)
    {
        static constexpr std::uint8_t Signature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
        for (std::size_t i = 0; i < sizeof Signature; ++i)
            if (bytes.At(i) != Signature[i])
                return std::nullopt;
        state.Position = sizeof Signature;
        return PngWalker();
    }

    template <typename AtState>
    Walked Run(SplicedBytes& bytes, State& state, Trail&, std::optional<std::uint64_t> stopAt, const AtState& atState,
               bool) const
    {
        for (;;) {
            const std::uint64_t chunk = state.Position;
            if (stopAt && chunk >= *stopAt)
                return {JpegWalkEnd::Stopped, chunk, chunk, chunk};
            atState(state);
            std::array<int, 8> header{};
            for (std::size_t i = 0; i < header.size(); ++i) {
                header[i] = bytes.At(chunk + i);
                if (header[i] < 0)
                    return {JpegWalkEnd::OutOfBytes, chunk + i, chunk, chunk};
            }
            const std::uint64_t length = std::uint64_t(header[0]) << 24 | std::uint64_t(header[1]) << 16 |
                                         std::uint64_t(header[2]) << 8 | std::uint64_t(header[3]);
            bool letters = length <= 0x7FFFFFFFu;
            for (std::size_t i = 4; i < 8; ++i)
                letters = letters && ((header[i] >= 'A' && header[i] <= 'Z') || (header[i] >= 'a' && header[i] <= 'z'));
            if (!letters)
                return {JpegWalkEnd::Damage, chunk + 8, chunk, chunk};
            // The CRC covers type and data, taken as the area holds them: a try copies nothing.
            std::array<std::uint8_t, 4> type{};
            for (std::size_t i = 4; i < 8; ++i)
                type[i - 4] = static_cast<std::uint8_t>(header[i]);
            uLong crc = crc32(crc32(0L, Z_NULL, 0), type.data(), 4);
            for (std::uint64_t done = 0; done < length;) {
                const std::span<const std::uint8_t> held = bytes.Held(chunk + 8 + done);
                if (held.empty())
                    return {JpegWalkEnd::OutOfBytes, chunk + 8 + done, chunk, chunk};
                const std::uint64_t count = std::min<std::uint64_t>(held.size(), length - done);
                crc = crc32(crc, held.data(), static_cast<uInt>(count));
                done += count;
            }
            std::uint32_t stored = 0;
            for (std::uint64_t i = 0; i < 4; ++i) {
                const int byte = bytes.At(chunk + 8 + length + i);
                if (byte < 0)
                    return {JpegWalkEnd::OutOfBytes, chunk + 8 + length + i, chunk, chunk};
                stored = stored << 8 | static_cast<std::uint32_t>(byte);
            }
            const std::uint64_t end = chunk + 12 + length;
            if (stored != static_cast<std::uint32_t>(crc))
                return {JpegWalkEnd::Damage, end, chunk, chunk};
            state.Position = end;
            if (header[4] == 'I' && header[5] == 'E' && header[6] == 'N' && header[7] == 'D')
                return {JpegWalkEnd::Image, end, end, end};
        }
    }
};

// A split tried: the fragments it makes, where its walk stands and how far it went.
template <typename Walker>
struct Try {
    std::vector<AreaFragment> Fragments;
    typename Walker::State Resume;   // the state the walk went on from at the split
    typename Walker::State Reached;
    Walked Outcome;
    typename Walker::Trail Trail;
    std::uint64_t Split = 0;
};

// How many boundaries where the scene changed are tried as splits besides those near the end:
// the first ones in a fragment, where it most likely ends.
constexpr std::size_t MaxSceneSplits = 8;
// Boundaries a walk remembers its state at until their scene is judged.
constexpr std::size_t CrossingsKept = 64;

template <typename Walker>
std::optional<Reassembly> Search(ClusterArea& area, const ReassemblyBounds& bounds)
{
    using State = typename Walker::State;
    using Trail = typename Walker::Trail;
    const std::uint64_t clusterBytes = area.ClusterBytes();
    if (clusterBytes == 0)
        return std::nullopt;
    const std::uint64_t maxGap = std::max<std::uint64_t>(1, bounds.MaxGapBytes / clusterBytes);
    // States further back than a split can lie are not kept.
    const std::uint64_t keepBytes = bounds.LookBackBytes + 2 * clusterBytes;
    std::vector<AreaFragment> fragments{{0, 0}};
    std::uint32_t tries = 0;
    Walked last;
    State resume;
    Trail trail(clusterBytes);
    bool continuous = true;
    SplicedBytes first(area, fragments);
    const auto walker = Walker::Begin(first, resume, bounds);
    if (!walker)
        return std::nullopt;
    for (;;) {
        // The walk over the last fragment, keeping the states it passed near its end.
        SplicedBytes bytes(area, fragments);
        const std::uint64_t lastStart = bytes.LastFragmentStart();
        std::deque<State> states;
        // The last state before each of the latest cluster boundaries, and of the first ones
        // where the scene changed: a split the scene points to may lie further back than the
        // states kept, judged a window of units after it.
        std::deque<std::pair<std::uint64_t, State>> crossed;
        std::vector<std::pair<std::uint64_t, State>> sceneSplits;
        std::size_t breaksSeen = 0;
        State state = resume;
        last = walker->Run(bytes, state, trail, std::nullopt, [&](const State& at) {
            const auto& breaks = trail.Breaks();
            for (; breaksSeen < breaks.size() && sceneSplits.size() < MaxSceneSplits; ++breaksSeen) {
                const auto crossing = std::find_if(crossed.begin(), crossed.end(),
                                                   [&](const auto& c) { return c.first == breaks[breaksSeen]; });
                if (crossing != crossed.end() && crossing->first >= lastStart + clusterBytes)
                    sceneSplits.push_back(*crossing);
            }
            if (!states.empty() && at.Position / clusterBytes > states.back().Position / clusterBytes) {
                const std::uint64_t boundary = at.Position / clusterBytes * clusterBytes;
                crossed.emplace_back(boundary, at.Position <= boundary ? at : states.back());
                if (crossed.size() > CrossingsKept)
                    crossed.pop_front();
            }
            while (states.size() > 1 && states.front().Position + keepBytes < at.Position)
                states.pop_front();
            states.push_back(at);
        }, false);
        if (last.End == JpegWalkEnd::Image || fragments.size() >= bounds.MaxFragments)
            break;
        // Splits at cluster boundaries in the last fragment, latest first; each goes on from the
        // last state before it.
        const std::uint64_t lastFirst = fragments.back().FirstCluster;
        std::vector<std::pair<std::uint64_t, State>> boundaries;
        const std::uint64_t from = std::max(last.SplitFrom, lastStart + clusterBytes);
        for (std::uint64_t split = last.Position / clusterBytes * clusterBytes; split >= from && split > lastStart;
             split -= clusterBytes) {
            std::size_t before = states.size();
            while (before > 0 && states[before - 1].Position > split)
                --before;
            if (before > 0)
                boundaries.emplace_back(split, states[before - 1]);
            if (boundaries.size() >= 64)
                break;
        }
        // Then the first boundaries where the scene changed, when further back: the codes of
        // another photo's data can go on without a fault for many clusters, so the next
        // fragment may start anywhere after such a split, not only past where the codes broke.
        const std::size_t nearSplits = boundaries.size();
        for (const auto& split : sceneSplits)
            if (std::none_of(boundaries.begin(), boundaries.end(), [&](const auto& b) { return b.first == split.first; }))
                boundaries.push_back(split);
        std::vector<Try<Walker>> carried;
        bool sound = false;   // a split carried on across a splice not judged doubtful
        std::size_t farTries = 0;
        std::size_t doubtfulFarTries = 0;   // bounded too: each is walked on to its end below
        // The next fragment starts past the clusters the walk read without fault: those carried
        // the picture on. Its start is tried cluster by cluster from there, each with every split.
        const std::uint64_t firstNext = lastFirst + (std::max(last.Carried, lastStart) - lastStart) / clusterBytes;
        // Once a split carried on, a few more tries look for one that goes further; the rest of
        // the budget stays for the fragments after it. A doubtful splice does not count: the
        // photo's own next fragment may lie further on.
        // Past the area's end nothing is usable: a small area (a small budget) is not looked
        // through cluster by cluster to the largest gap.
        std::uint32_t triesLeft = bounds.MaxTries;
        const std::uint64_t nextEnd = std::min(firstNext + maxGap + 1, area.UsableEnd());
        const std::uint64_t sceneNext =
            boundaries.size() > nearSplits ? lastFirst + (boundaries[nearSplits].first - lastStart) / clusterBytes : firstNext;
        for (std::uint64_t next = std::max<std::uint64_t>(std::min(firstNext, sceneNext), lastFirst + 1);
             next < nextEnd && tries < bounds.MaxTries && triesLeft > 0 && farTries < 4 && doubtfulFarTries < 16;
             ++next) {
            if (!area.Usable(next) || !Walker::MayStartFragment(area, next))
                continue;
            for (std::size_t b = 0; b < boundaries.size(); ++b) {
                const auto& [split, before] = boundaries[b];
                const std::uint64_t kept = (split - lastStart) / clusterBytes;
                if (next <= lastFirst + kept || (b < nearSplits && next < firstNext))
                    continue;
                if (sound && --triesLeft == 0)
                    break;
                if (!sound)
                    triesLeft = bounds.TriesAfterCarried;
                if (++tries > bounds.MaxTries)
                    break;
                Try<Walker> attempt{fragments, before, before, {}, trail.Branch(before), split};
                attempt.Fragments.back().Clusters = kept;
                attempt.Fragments.push_back({next, 0});
                SplicedBytes tried(area, attempt.Fragments);
                attempt.Outcome =
                    walker->Run(tried, attempt.Reached, attempt.Trail, split + bounds.CheckBytes, [](const State&) {}, true);
                // A fragment may be as short as one cluster: a try that walks through the first
                // cluster after the split counts, but only one that walks CheckBytes (or to the
                // end) ends the search.
                const bool doubtful = attempt.Trail.Verdict(split) == SpliceVerdict::Doubtful;
                const bool far = attempt.Outcome.End == JpegWalkEnd::Image || attempt.Outcome.End == JpegWalkEnd::Stopped;
                if (far)
                    ++(doubtful ? doubtfulFarTries : farTries);
                if (far || attempt.Outcome.Carried >= split + clusterBytes) {
                    sound = sound || !doubtful;
                    carried.push_back(std::move(attempt));
                }
            }
        }
        if (carried.empty())
            break;
        // Each split that carried on is walked on as far as it goes. The nearest wins unless
        // another goes clearly further (two photos written in turns break at the same distance);
        // one past the first place the scene changed only when none before it carried on, and
        // one whose splice is doubtful only when no other did.
        const std::uint64_t clearly = bounds.LookBackBytes + clusterBytes;
        const Try<Walker>* best = nullptr;
        std::uint64_t bestReach = 0;
        int bestRank = 0;
        SpliceVerdict bestVerdict = SpliceVerdict::Unjudged;
        for (Try<Walker>& attempt : carried) {
            if (attempt.Outcome.End == JpegWalkEnd::Stopped) {
                SplicedBytes tried(area, attempt.Fragments);
                attempt.Outcome = walker->Run(tried, attempt.Reached, attempt.Trail, std::nullopt, [](const State&) {}, true);
            }
            const SpliceVerdict verdict = attempt.Trail.Verdict(attempt.Split);
            attempt.Trail = Trail(clusterBytes);   // its units, up to a whole picture's, are done with
            if (verdict == SpliceVerdict::Broken)
                continue;
            // A split past the first place the scene changed keeps another photo's data in.
            const bool pastScene = !sceneSplits.empty() && attempt.Split > sceneSplits.front().first;
            const int rank = verdict == SpliceVerdict::Doubtful ? 2 : pastScene ? 1 : 0;
            const std::uint64_t reach =
                attempt.Outcome.End == JpegWalkEnd::Image ? ~std::uint64_t{0} : attempt.Outcome.Position;
            if (!best || rank < bestRank ||
                (rank == bestRank && reach > bestReach && (reach == ~std::uint64_t{0} || reach - bestReach > clearly))) {
                best = &attempt;
                bestReach = reach;
                bestRank = rank;
                bestVerdict = verdict;
            }
        }
        if (!best)
            break;
        continuous = continuous && bestVerdict == SpliceVerdict::Continuous;
        fragments = best->Fragments;
        resume = best->Resume;
        last = best->Outcome;
        if (last.End == JpegWalkEnd::Image)
            break;
    }
    if (fragments.size() < 2)
        return std::nullopt;
    return Reassembly{fragments, last.Position, last.End == JpegWalkEnd::Image, continuous};
}

} // namespace

std::optional<Reassembly> ReassembleFragments(ImageKind kind, ClusterArea& area, const ReassemblyBounds& bounds)
{
    switch (kind) {
    case ImageKind::Jpg:
        return Search<JpegWalker>(area, bounds);
    case ImageKind::Png:
        return Search<PngWalker>(area, bounds);
    case ImageKind::Gif:
        break;
    }
    return std::nullopt;
}

std::vector<std::uint8_t> ReassembledBytes(ClusterArea& area, const Reassembly& reassembly)
{
    SplicedBytes bytes(area, reassembly.Fragments);
    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>(reassembly.Length));
    while (out.size() < reassembly.Length) {
        const std::span<const std::uint8_t> held = bytes.Held(out.size());
        if (held.empty())
            return {};
        out.insert(out.end(), held.begin(), held.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(held.size(), reassembly.Length - out.size())));
    }
    return out;
}

bool AreaHoldsReassembly(ClusterArea& area, const Reassembly& reassembly)
{
    SplicedBytes bytes(area, reassembly.Fragments);
    for (std::uint64_t i = 0; i < reassembly.Length;) {
        const std::span<const std::uint8_t> held = bytes.Held(i);
        if (held.empty())
            return false;
        i += held.size();
    }
    return true;
}
