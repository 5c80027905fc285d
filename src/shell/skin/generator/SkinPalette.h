// The few named colours, radii and gradients the whole skin is drawn from: a change of look is a
// change here.
#pragma once

#include <QColor>

namespace Palette {

// Window background: deep navy, a little lighter at the top.
inline const QColor BackTop(0x12, 0x2A, 0x4E);
inline const QColor BackBottom(0x09, 0x16, 0x2C);
inline const QColor BackGlow(0x2A, 0x5C, 0xA0);

// Title band and its bevel.
inline const QColor BandTop(0x17, 0x36, 0x66);
inline const QColor BandBottom(0x0D, 0x21, 0x41);
inline const QColor BevelLight(0x4A, 0x8C, 0xE0);
inline const QColor BevelDark(0x04, 0x0C, 0x1A);
inline const QColor Outline(0x3A, 0x6E, 0xB4);       // dialog edge

// Cards that hold controls, and recesses under pictures, lists and edit boxes.
inline const QColor CardTop(0x13, 0x2C, 0x52);
inline const QColor CardBottom(0x0E, 0x22, 0x42);
inline const QColor CardEdge(0x2A, 0x52, 0x88);
inline const QColor CardHighlight(0x3B, 0x6C, 0xAA);
inline const QColor Recess(0x06, 0x10, 0x22);
inline const QColor RecessEdge(0x1E, 0x3E, 0x6A);

// Buttons: normal and lit.
inline const QColor ButtonTop(0x2F, 0x6E, 0xC4);
inline const QColor ButtonBottom(0x1A, 0x46, 0x8C);
inline const QColor ButtonEdge(0x0A, 0x22, 0x4C);
inline const QColor ButtonRim(0x6C, 0xA8, 0xF2);
inline const QColor LitTop(0x4C, 0x97, 0xF5);
inline const QColor LitBottom(0x25, 0x62, 0xC2);
inline const QColor LitRim(0xB8, 0xDC, 0xFF);
inline const QColor LitGlow(0x6C, 0xB4, 0xFF);

// Title-strip icons and their lit plates.
inline const QColor Icon(0xA8, 0xC8, 0xEE);
inline const QColor IconLit(0xFF, 0xFF, 0xFF);
inline const QColor PlateLit(0x2C, 0x5E, 0xA6);
inline const QColor PlateClose(0xD2, 0x3F, 0x3F);

// Accents.
inline const QColor Accent(0x4E, 0xA1, 0xFF);
inline const QColor Sun(0xFF, 0xD1, 0x4D);
inline const QColor Folder(0xFF, 0xC9, 0x4A);
inline const QColor FolderDark(0xD9, 0x97, 0x1E);
inline const QColor Warning(0xFF, 0xB3, 0x3B);
inline const QColor TitleText(0xFF, 0xFF, 0xFF);

inline constexpr double CardRadius = 7.0;
inline constexpr double LargeButtonRadius = 9.0;
inline constexpr double ButtonRadius = 6.0;
inline constexpr double PlateRadius = 4.0;

} // namespace Palette
