// Fonts, text colours and control styles shared by the skinned windows. Verdana and Arial are
// drawn with their stand-ins DejaVu Sans and Liberation Sans, always at pixel sizes.
#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QRect>

enum class SkinFace { Verdana, Arial };

inline const QColor SkinTextBlue(0x9E, 0xCD, 0xFF); // prompts and messages
inline const QColor SkinTitleWhite(Qt::white);      // titles and button captions
inline const QColor SkinLinkYellow(0xFF, 0xE0, 0x4A);
inline const QColor SkinHintBlue(0x7F, 0xA6, 0xD4);  // a line that explains the control above it

QFont SkinFont(SkinFace face, int pixelSize, bool bold = false);

// A transparent label on the skin: text colour, font and alignment set, no background.
QLabel* MakeSkinLabel(QWidget* parent, const QRect& geometry, const QFont& font, const QColor& colour,
                      Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop);

// Style sheet for the standard controls that lie on the skin (drop-down list, list view, gauge,
// edit box, check box of the note, tooltips, menus), so they match its colours.
QString SkinControlStyle();

// The title of a dialog: white bold 16-pixel Verdana, in a box to the right edge of the window.
// Create it after the window has its fixed size.
QLabel* MakeActionLabel(QWidget* parent, QPoint topLeft);
