// A restore run on the ordered engine: the finds are read, decoded and written on threads of
// their own while the giving thread keeps its steps (pumps, gauge, Stop, selection), and each is
// counted, and a thorough find named and written, in the order it was given. The files, names and
// counts are those of one thread writing the finds one after the other. Both front ends restore
// through it.
#pragma once

#include "discovery/OrderedWork.h"
#include "recovery/RestoreTally.h"
#include "recovery/WriteFind.h"

#include <functional>
#include <memory>

class OrderedRestore {
public:
    // threads: how many threads write beside the giving one; 0 (or none to be had) writes each
    // find as it is given.
    OrderedRestore(const OpenVolume& volume, FindTarget& target, int threads);
    ~OrderedRestore();
    OrderedRestore(const OrderedRestore&) = delete;
    OrderedRestore& operator=(const OrderedRestore&) = delete;

    // Hands a find of kind over; entry must live until Finish. While as many finds wait as the
    // threads can keep busy, the oldest is counted first, calling keepAlive between short waits.
    void Give(ImageKind kind, const FoundEntry& entry, const std::function<void()>& keepAlive);

    // Counts every find whose turn has come.
    void CountReady();

    // Returns once every find given is written and counted. A stop does not drop them: one
    // thread would have written each find it reached.
    void Finish(const std::function<void()>& keepAlive);

    const RestoreTally& Tally() const { return tally_; }

private:
    struct Writer {
        PictureObjects Pictures;
        WriteFindWork Work;
    };

    const OpenVolume& volume_;
    FindTarget& target_;
    RestoreTally tally_;
    std::unique_ptr<Writer> own_;   // the giving thread's, when it writes itself
    std::unique_ptr<OrderedWork<Writer, PendingWrite>> work_;
};
