// The acceptance test of a scan's candidates on worker threads: the scan reads on while the
// candidates decode, and each is recorded on the scanning thread strictly in the order it was
// offered, so that keys, clusters, counts, views and output are those of a scan that decodes each
// candidate itself. The desktop program and quillory-cli both scan through it.
#pragma once

#include "discovery/FoundImages.h"
#include "discovery/OrderedWork.h"

#include <functional>
#include <memory>

class ParallelAcceptance {
public:
    // threads: how many threads decode beside the scanning one. Running() is false when none
    // could be started; the scan then decodes each candidate itself.
    ParallelAcceptance(FoundImages& finds, int threads);
    ~ParallelAcceptance();
    ParallelAcceptance(const ParallelAcceptance&) = delete;
    ParallelAcceptance& operator=(const ParallelAcceptance&) = delete;

    bool Running() const;

    // Takes the candidate's bytes over (the stream is left empty). While as many candidates wait
    // as the threads can keep busy, the oldest is recorded first, calling keepAlive between short
    // waits so that a window stays alive while a large picture decodes.
    void Offer(ImageKinds kinds, MemoryStream& stream, FoundCluster cluster,
               const std::function<void()>& keepAlive) noexcept;

    // Records every decoded candidate whose turn has come. Cheap when none has.
    void RecordReady() noexcept;

    // Returns once every candidate offered has been decoded and recorded. A stop does not drop
    // them: a scan that decodes on the spot has recorded them all by then, too.
    void Finish(const std::function<void()>& keepAlive) noexcept;

private:
    struct Decoded;
    void Record(Decoded& decoded) noexcept;

    FoundImages& finds_;
    std::unique_ptr<OrderedWork<PictureObjects, Decoded>> work_;
};
