#include "discovery/ParallelAcceptance.h"

#include <exception>
#include <utility>

namespace {

// Candidates in flight per decoding thread: enough that a slow picture does not hold up the
// others, few enough that their runs (1 MiB each at most) stay a small part of the memory.
constexpr std::size_t WaitingPerThread = 4;

} // namespace

struct ParallelAcceptance::Decoded {
    bool Accepted = false;
    ImageKinds Kinds;
    FoundCluster Cluster = 0;
    PixelBitmap Picture;
};

ParallelAcceptance::ParallelAcceptance(FoundImages& finds, int threads) : finds_(finds)
{
    if (threads < 1)
        return;
    try {
        work_ = std::make_unique<OrderedWork<PictureObjects, Decoded>>(threads, WaitingPerThread * static_cast<std::size_t>(threads));
        if (!work_->Running())
            work_.reset();
    } catch (const std::exception&) {
        work_.reset();
    }
}

ParallelAcceptance::~ParallelAcceptance() = default;

bool ParallelAcceptance::Running() const
{
    return work_ != nullptr;
}

void ParallelAcceptance::Record(Decoded& decoded) noexcept
{
    if (decoded.Accepted)
        finds_.RecordFind(decoded.Kinds, decoded.Picture, decoded.Cluster);
}

void ParallelAcceptance::Offer(ImageKinds kinds, MemoryStream& stream, FoundCluster cluster,
                               const std::function<void()>& keepAlive) noexcept
{
    if (!work_) {
        finds_.AddFoundImage(kinds, stream, cluster);
        return;
    }
    std::shared_ptr<MemoryStream> bytes;
    try {
        while (work_->Full()) {
            if (std::optional<Decoded> oldest = work_->TakeOldestKeepingAlive(keepAlive))
                Record(*oldest);
        }
        bytes = std::make_shared<MemoryStream>();
        std::swap(*bytes, stream);
        work_->Give([bytes, kinds, cluster, shown = finds_.ShowsPictures()](PictureObjects& pictures) {
            Decoded decoded;
            decoded.Kinds = kinds;
            decoded.Cluster = cluster;
            decoded.Accepted = DecodeCandidate(pictures, kinds, *bytes, decoded.Picture, shown);
            return decoded;
        });
    } catch (const std::exception&) {
        // No memory to hand the candidate over: what waits is recorded first, then this one is
        // decoded here, as without threads, so the order holds.
        if (bytes)
            std::swap(*bytes, stream);
        Finish(keepAlive);
        finds_.AddFoundImage(kinds, stream, cluster);
    }
}

void ParallelAcceptance::RecordReady() noexcept
{
    if (!work_)
        return;
    while (std::optional<Decoded> done = work_->TakeOldestIfDone())
        Record(*done);
}

void ParallelAcceptance::Finish(const std::function<void()>& keepAlive) noexcept
{
    if (!work_)
        return;
    while (std::optional<Decoded> oldest = work_->TakeOldestKeepingAlive(keepAlive))
        Record(*oldest);
}
