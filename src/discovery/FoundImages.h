// The finds of a scan and the acceptance step every candidate goes through: a candidate becomes a
// find only when the picture class of its kind decodes it. Owns the shared picture objects, the
// decoded and thumbnail bitmaps, the counters and FoundList; shows finds through a FoundView.
#pragma once

#include "discovery/Clusters.h"
#include "discovery/FoundList.h"
#include "discovery/ImageKind.h"
#include "imaging/GifPicture.h"
#include "imaging/JpegPicture.h"
#include "imaging/MemoryStream.h"
#include "imaging/PixelBitmap.h"
#include "imaging/PngPicture.h"
#include "imaging/ViewFit.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// Where the finds are shown. The main window keeps views, count labels and thumbnail lists;
// quillory-cli prints a line per find and keeps no thumbnails. Every call has a do-nothing default.
class FoundView {
public:
    virtual ~FoundView() = default;

    // False when neither latest-find views nor thumbnails are shown: a decode then keeps no
    // pixels of a large picture, only its size.
    virtual bool ShowsPictures() const { return true; }

    // The latest-find view of kind shows a copy of picture (decoded for a 100x100 view; Width and
    // Height are the picture's own size).
    virtual void ShowLatestFind(ImageKind, const PixelBitmap& /*picture*/) {}
    virtual void ShowCount(ImageKind, std::int32_t /*count*/) {}
    // Appends an 80x80 thumbnail to the kind's list; the n-th thumbnail belongs to "Image n+1".
    virtual void AddThumbnail(ImageKind, const PixelBitmap& /*thumbnail*/) {}
    // The entry has just been written to FoundList with cluster as its value.
    virtual void FindRecorded(ImageKind, const FoundEntry& /*entry*/, FoundCluster /*cluster*/,
                              const PixelBitmap& /*picture*/) {}
    virtual void ShowSummary(std::int32_t /*total*/) {}
    // Counts, thumbnail lists and latest-find views are to be emptied.
    virtual void ResultsEmptied() {}
};

// The three picture objects, created once and reused by the scans, Preview and Restore. A
// thread that decodes beside the one that owns FoundImages has a set of its own.
struct PictureObjects {
    JpegPicture Jpeg;
    GifPicture Gif;
    PngPicture Png;
};

// The acceptance test of a candidate: decodes it from the stream's position with each kind of
// kinds in the order JPG, GIF, PNG, without rewinding between them, into decoded (scaled for the
// latest-find view). False when kinds is empty or any decoder rejects the data, finds the picture
// empty or cannot convert it. Touches nothing but its arguments; never throws. A PNG fills only
// the rows of decoded that the thumbnail and the view read, or none without shownPictures.
bool DecodeCandidate(PictureObjects& pictures, ImageKinds kinds, MemoryStream& stream, PixelBitmap& decoded,
                     bool shownPictures = true) noexcept;

class FoundImages {
public:
    // findListPath: the FindList.txt whose contents, when it exists, are the initial finds.
    explicit FoundImages(const std::string& findListPath, FoundView* view = nullptr);

    void SetView(FoundView* view) { view_ = view; }
    bool ShowsPictures() const { return !view_ || view_->ShowsPictures(); }

    // Decodes the candidate from the stream's position, for each kind of kinds in the order JPG,
    // GIF, PNG without rewinding between them, and records it under every kind when all decode.
    // A candidate that any decoder rejects, that is empty, or that cannot be converted into a
    // bitmap is dropped without trace and false returned. Never throws.
    bool AddFoundImage(ImageKinds kinds, MemoryStream& stream, FoundCluster cluster) noexcept;

    // Records a candidate that DecodeCandidate accepted elsewhere into decoded, exactly as
    // AddFoundImage records one it decoded itself; a thorough scan's find with its record.
    void RecordFind(ImageKinds kinds, const PixelBitmap& decoded, FoundCluster cluster,
                    std::shared_ptr<const ThoroughRecord> thorough = nullptr) noexcept;

    // Empties FoundList and sets the counters to 0; tells the view to empty what it shows.
    void Reset();

    std::int32_t Count(ImageKind kind) const { return counts_[static_cast<int>(kind)]; }
    std::int32_t TotalCount() const;

    const FoundList& List() const { return list_; }
    PictureObjects& Pictures() { return pictures_; }
    const PixelBitmap& DecodedBitmap() const { return decoded_; }

private:
    FoundView* view_;
    FoundList list_;
    PictureObjects pictures_;
    PixelBitmap decoded_;
    PixelBitmap thumbnail_;
    std::array<std::int32_t, 3> counts_{};
    std::string key_;
};

// "Image " + number + the kind's suffix, as the finds are named.
std::string FindKey(ImageKind kind, std::int32_t number);
