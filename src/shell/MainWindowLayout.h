// Where the main window's own controls lie (x, y, width, height in window pixels). The skin's
// background is drawn to fit these places; the title-strip and command buttons are the skin's.
#pragma once

#include <QRect>

namespace MainLayout {

inline constexpr QRect TopBevel{0, 32, 706, 2};
// "Select a drive" ends 10 pixels left of the drop-down, which lies over the result list.
inline constexpr QRect DriveLabel{16, 44, 262, 26};
inline constexpr QRect DriveBox{288, 44, 400, 26};

// One row per kind, 110 pixels apart: latest-find view, caption, count and the ">>>" link.
inline constexpr int KindRowStep = 110;
inline constexpr QRect LatestFindView{20, 86, 100, 100};
inline constexpr QRect KindCaption{132, 96, 146, 18};
inline constexpr QRect KindCount{132, 126, 100, 28};
inline constexpr QRect ViewAllLink{240, 132, 27, 19};

inline constexpr QRect SummaryCaption{20, 420, 108, 22};
inline constexpr QRect SummaryCount{132, 416, 100, 28};

inline constexpr QRect PreviewList{288, 80, 400, 361};
inline constexpr QRect ProgressBar{288, 449, 240, 16};
inline constexpr int ProgressBarWidthFrench = 200;
inline constexpr int SelectLinksTop = 448;
inline constexpr int DeSelectLabelRight = 687;   // right edge, kept whatever the language
inline constexpr int SelectLinksGap = 10;

inline constexpr QRect AdsLabel1{20, 496, 224, 18};
inline constexpr QRect AdsLabel2{20, 518, 224, 20};

// The row of kind 0, 1, 2 moved down from the first row.
constexpr QRect InKindRow(QRect place, int kind)
{
    return place.translated(0, kind * KindRowStep);
}

} // namespace MainLayout
