#include "shell/ThumbnailList.h"

#include "shell/ScratchFile.h"
#include "shell/ThumbnailPacker.h"
#include "shell/ThumbnailPacking.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Rows whose pixmaps are kept after painting: a few screens of the list, so that scrolling back
// and forth or a repaint of the selection unpacks nothing again.
constexpr std::size_t ReadyPixmaps = 64;

} // namespace

// The thumbnails themselves, shared by a list and the icons made from it.
class ThumbnailStore {
public:
    ThumbnailStore(std::size_t budget, std::string avoid) : budget_(budget), avoid_(std::move(avoid)) {}
    ~ThumbnailStore() { HeldInMemory -= held_; }
    ThumbnailStore(const ThumbnailStore&) = delete;
    ThumbnailStore& operator=(const ThumbnailStore&) = delete;

    qsizetype Size() const { return static_cast<qsizetype>(entries_.size()); }

    void Append(const QImage& thumbnail)
    {
        TakePacked();
        const qsizetype n = Size();
        // Shown as it came until its packing is back.
        entries_.push_back(Entry{{}, thumbnail});
        if (thumbnail.format() != QImage::Format_RGB32 || !packer_.Queue(n, thumbnail))
            Place(n, PackThumbnail(thumbnail));
    }

    void KeepOffDrive(std::string drive) { avoid_ = std::move(drive); }

    void FinishPacking()
    {
        packer_.WaitIdle();
        TakePacked();
    }

    QImage At(qsizetype n)
    {
        TakePacked();
        if (n < 0 || n >= Size())
            return {};
        const Entry& entry = entries_[static_cast<std::size_t>(n)];
        if (entry.Offset >= 0)
            return UnpackThumbnail(scratch_->Read(entry.Offset, static_cast<qsizetype>(entry.Length)));
        return entry.Packed.isEmpty() ? entry.Plain : UnpackThumbnail(entry.Packed);
    }

    // The n-th thumbnail as a pixmap, from the recent ones when it is among them.
    QPixmap ReadyPixmap(qsizetype n)
    {
        const auto found = std::find_if(ready_.begin(), ready_.end(), [n](const auto& pair) { return pair.first == n; });
        if (found != ready_.end()) {
            // Moved to the front: the least recently painted row leaves first.
            std::rotate(ready_.begin(), found, found + 1);
            return ready_.front().second;
        }
        QPixmap pixmap = QPixmap::fromImage(At(n));
        if (ready_.size() == ReadyPixmaps)
            ready_.pop_back();
        ready_.emplace(ready_.begin(), n, pixmap);
        return pixmap;
    }

    // Packed bytes in memory, of all stores together.
    static inline std::size_t HeldInMemory = 0;

private:
    struct Entry {
        QByteArray Packed;
        QImage Plain;        // when it is not packed, or not yet
        off_t Offset = -1;   // in the scratch file, when there
        std::uint32_t Length = 0;
    };

    // Keeps the n-th thumbnail as packed: in memory within the budget, else in the scratch file.
    void Place(qsizetype n, QByteArray packed)
    {
        Entry& entry = entries_[static_cast<std::size_t>(n)];
        // What the packing cannot give back exactly is kept as it came.
        if (packed.isEmpty())
            return;
        const auto bytes = static_cast<std::size_t>(packed.size());
        const std::optional<off_t> offset = HeldInMemory + bytes > budget_ ? Spill(packed) : std::nullopt;
        if (offset) {
            entry.Offset = *offset;
            entry.Length = static_cast<std::uint32_t>(bytes);
        } else {
            // Within the budget, or the scratch file failed: memory rather than a lost thumbnail.
            held_ += bytes;
            HeldInMemory += bytes;
            entry.Packed = std::move(packed);
        }
        entry.Plain = QImage();
    }

    void TakePacked()
    {
        for (auto& [n, packed] : packer_.TakeDone())
            Place(n, std::move(packed));
    }

    std::optional<off_t> Spill(const QByteArray& packed)
    {
        if (!scratch_ && !scratchFailed_) {
            scratch_ = ScratchFile::Create(avoid_);
            scratchFailed_ = !scratch_;
        }
        return scratch_ ? scratch_->Append(packed) : std::nullopt;
    }

    std::size_t budget_;
    std::string avoid_;
    std::size_t held_ = 0;
    std::vector<Entry> entries_;
    std::optional<ScratchFile> scratch_;
    bool scratchFailed_ = false;
    std::vector<std::pair<qsizetype, QPixmap>> ready_;
    // Last, so that its thread ends before anything else of the store goes.
    ThumbnailPacker packer_;
};

namespace {

// Draws as the icon of one pixmap does, by handing every request to such an icon made on demand.
class ThumbnailIconEngine : public QIconEngine {
public:
    ThumbnailIconEngine(std::shared_ptr<ThumbnailStore> store, qsizetype n) : store_(std::move(store)), n_(n) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const QPixmap pixmap = store_->ReadyPixmap(n_);
        const QPaintDevice* device = painter->device();
        const qreal ratio = device ? device->devicePixelRatio() : qApp->devicePixelRatio();
        // What a list paints: the pixmap as it is, drawn as such an icon draws it, without the
        // copy that icon would leave in the pixmap cache for a pixmap soon gone.
        if (mode == QIcon::Normal && pixmap.size() == rect.size() * ratio) {
            painter->drawPixmap(rect, pixmap);
            return;
        }
        // The rect is already the one the icon's own size and alignment give; centring in it keeps it.
        QIcon(pixmap).paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Ready().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        // The size asked for is in device pixels already.
        return Ready().pixmap(size, 1.0, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return Ready().availableSizes(mode, state);
    }
    bool isNull() override { return n_ < 0 || n_ >= store_->Size(); }
    QString key() const override { return QStringLiteral("QuilloryThumbnail"); }
    QIconEngine* clone() const override { return new ThumbnailIconEngine(store_, n_); }

private:
    QIcon Ready() const { return QIcon(store_->ReadyPixmap(n_)); }

    std::shared_ptr<ThumbnailStore> store_;
    qsizetype n_;
};

} // namespace

ThumbnailList::ThumbnailList(std::size_t budget) : budget_(budget), store_(std::make_shared<ThumbnailStore>(budget_, avoid_)) {}

ThumbnailList::~ThumbnailList() = default;

std::size_t ThumbnailList::HeldInMemory()
{
    return ThumbnailStore::HeldInMemory;
}

qsizetype ThumbnailList::size() const
{
    return store_->Size();
}

void ThumbnailList::append(const QImage& thumbnail)
{
    store_->Append(thumbnail);
}

void ThumbnailList::clear()
{
    // A fresh store: icons of the old one still hold it.
    store_ = std::make_shared<ThumbnailStore>(budget_, avoid_);
}

void ThumbnailList::FinishPacking()
{
    store_->FinishPacking();
}

void ThumbnailList::KeepOffDrive(std::string drive)
{
    avoid_ = std::move(drive);
    store_->KeepOffDrive(avoid_);
}

QImage ThumbnailList::at(qsizetype n) const
{
    return store_->At(n);
}

QIcon ThumbnailList::Icon(qsizetype n) const
{
    if (n < 0 || n >= size())
        return {};
    return QIcon(new ThumbnailIconEngine(store_, n));
}
