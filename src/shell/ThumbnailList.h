// The 80x80 thumbnails of one kind of find, in the order of the finds. Thousands of finds must not
// cost thousands of bitmaps: each thumbnail is kept packed (ThumbnailPacking.h, on a thread of
// its own: ThumbnailPacker.h), and the result
// list's icons unpack only the rows being painted, a few recent ones kept ready. Packed thumbnails
// beyond a budget shared by all lists go to a scratch file, so memory stays bounded however many
// finds a volume gives.
#pragma once

#include <QIcon>
#include <QImage>

#include <cstddef>
#include <memory>
#include <string>

class ThumbnailStore;

class ThumbnailList {
public:
    // Packed thumbnails of all lists kept in memory, at most; the rest go to a scratch file.
    static constexpr std::size_t InMemoryBudget = 16 << 20;

    // Packed bytes that all lists keep in memory now.
    static std::size_t HeldInMemory();

    // A smaller budget for this list alone (0: every thumbnail to the scratch file) serves tests.
    explicit ThumbnailList(std::size_t budget = InMemoryBudget);
    ~ThumbnailList();
    ThumbnailList(const ThumbnailList&) = delete;
    ThumbnailList& operator=(const ThumbnailList&) = delete;

    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }
    void append(const QImage& thumbnail);
    // Icons made before stay valid and keep showing their thumbnails.
    void clear();

    // Thumbnails are packed on a thread of their own; this returns when all appended are, and
    // none waits unpacked any more.
    void FinishPacking();

    // The scratch file never goes on the file system of this drive: the volume being scanned. For
    // a scratch file made from now on.
    void KeepOffDrive(std::string drive);

    // The n-th thumbnail as appended, pixel for pixel; null beyond the end.
    QImage at(qsizetype n) const;
    QImage operator[](qsizetype n) const { return at(n); }

    // An icon that draws the n-th thumbnail as QIcon(QPixmap) of it would, making the pixmap only
    // when asked for it.
    QIcon Icon(qsizetype n) const;

    class const_iterator {
    public:
        const_iterator(const ThumbnailList* list, qsizetype n) : list_(list), n_(n) {}
        QImage operator*() const { return list_->at(n_); }
        const_iterator& operator++()
        {
            ++n_;
            return *this;
        }
        bool operator==(const const_iterator&) const = default;

    private:
        const ThumbnailList* list_;
        qsizetype n_;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    std::size_t budget_;
    std::string avoid_;
    std::shared_ptr<ThumbnailStore> store_;
};
