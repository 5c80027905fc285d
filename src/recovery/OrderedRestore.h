// A restore run on the ordered engine: threads read each find and make its file in memory ahead
// of its turn, and the calling thread writes the files one at a time, in list order, between its
// own steps (pumps, gauge, Stop, selection). What is on disk at any moment, the names and the
// counts are those of one thread writing the finds one after the other, so a stop between two
// finds leaves exactly the files of the finds before it. Both front ends restore through it.
#pragma once

#include "discovery/OrderedWork.h"
#include "recovery/RestoreTally.h"
#include "recovery/WriteFind.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class OrderedRestore {
public:
    // threads: how many threads read and encode ahead; 0 (or none to be had) reads each find
    // when it is written.
    OrderedRestore(const OpenVolume& volume, FindTarget& target, int threads);
    ~OrderedRestore();
    OrderedRestore(const OrderedRestore&) = delete;
    OrderedRestore& operator=(const OrderedRestore&) = delete;

    // True while fewer finds are read ahead than the threads can keep busy: a bounded number
    // waits, so their files stay a bounded part of the memory.
    bool WantsMore() const;

    // Has find number read and encoded ahead of its turn. Numbers rise from call to call (a list
    // index); entry must live until the find is written or passed. Does nothing without threads.
    void ReadAhead(std::uint64_t number, ImageKind kind, const FoundEntry& entry);

    // Writes find number now and counts it: from its copy read ahead, waiting for it with
    // keepAlive called between short waits, or read here when it was not given ahead. Finds read
    // ahead under lower numbers are passed over unwritten (deselected meanwhile). Numbers rise.
    void Write(std::uint64_t number, ImageKind kind, const FoundEntry& entry, const std::function<void()>& keepAlive);

    const RestoreTally& Tally() const { return tally_; }

private:
    struct Writer {
        PictureObjects Pictures;
        WriteFindWork Work;
    };
    struct Prepared {
        bool Made = false;   // false: the thread ran out of memory
        PendingWrite Write;
    };

    const OpenVolume& volume_;
    FindTarget& target_;
    RestoreTally tally_;
    std::unique_ptr<Writer> own_;   // the calling thread's, for finds not read ahead
    std::unique_ptr<OrderedWork<Writer, Prepared>> work_;
    std::deque<std::uint64_t> aheadNumbers_;   // given to the threads and not yet taken back, oldest first
    std::size_t mostAhead_ = 0;
};

// Every find of finds written through one OrderedRestore in order, reading ahead as far as it
// wants, until stop() says to stop before the next one. Returns the tally.
struct FindToWrite {
    ImageKind Kind;
    const FoundEntry* Entry;
};
RestoreTally RestoreInOrder(const OpenVolume& volume, FindTarget& target, int threads,
                            const std::vector<FindToWrite>& finds, const std::function<bool()>& stop);
