// Where the main window's controls lie, shared by the window and the skin generator so that the
// panels of the background and the controls on them stay in step.
#pragma once

#include <QRect>

namespace MainLayout {

inline constexpr int Width = 706;
inline constexpr int Height = 560;
inline constexpr QRect TopBevel{0, 32, 706, 2};     // lower edge of the drag strip
inline constexpr QRect Title{34, 6, 200, 20};        // product name painted on the skin

// Left column, one card: the drive on top, a row for each kind of find, the summary and the
// gauge at the bottom.
inline constexpr QRect FindsCard{12, 38, 264, 439};
inline constexpr QRect DriveLabel{24, 44, 240, 15};
inline constexpr QRect DriveBox{24, 61, 240, 21};

inline constexpr int KindRowPitch = 110;             // rows of JPG, GIF, PNG
inline constexpr int KindRowTop(int row) { return 86 + KindRowPitch * row; } // hairline above the row
inline constexpr QRect KindImage(int row) { return {20, 91 + KindRowPitch * row, 100, 100}; }     // Image1..3
inline constexpr QRect KindCaption(int row) { return {132, 100 + KindRowPitch * row, 134, 16}; } // JPGLabel1..
inline constexpr QRect KindCount(int row) { return {132, 129 + KindRowPitch * row, 104, 26}; }   // JPGLabel2..
inline constexpr QRect KindLink(int row) { return {240, 132 + KindRowPitch * row, 27, 19}; }     // JPGLabel3..

inline constexpr int SummaryRowTop = 416;
inline constexpr QRect SummaryCaption{24, 424, 130, 16};  // SummaryLabel1
inline constexpr QRect SummaryCount{156, 424, 108, 16};   // SummaryLabel2
inline constexpr QRect ProgressBar{24, 449, 240, 16};     // 200 wide in French

// Right column: the kind tabs over the result list, the two selection links under it.
inline constexpr QRect ListCard{282, 38, 412, 439};
inline constexpr QRect KindTab(int kind) { return {294 + 60 * kind, 45, 54, 22}; } // JPGTab, GIFTab, PngTab
inline constexpr QRect PreviewList{288, 80, 400, 361};
inline constexpr int SelectLinksTop = 448;                // DeSelectLabel's right edge at 687

// Bottom: the companion-product line beside the three large buttons.
inline constexpr int FooterLine = 482;
inline constexpr QRect CompanionCard{12, 488, 234, 60};
inline constexpr QRect AdsLabel1{22, 496, 194, 16};   // clear of the star at the right
inline constexpr QRect AdsLabel2{22, 520, 214, 16};

} // namespace MainLayout
