// Fonts and text colours shared by the skinned windows: Verdana and Arial are drawn with their
// metric stand-ins DejaVu Sans and Liberation Sans, always at pixel sizes.
#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QRect>

enum class SkinFace { Verdana, Arial };

inline const QColor SkinTextBlue(0x9E, 0xCD, 0xFF); // prompts and messages
inline const QColor SkinTitleWhite(Qt::white);      // titles and button captions
inline const QColor SkinLinkYellow(0xFF, 0xE0, 0x4A);

QFont SkinFont(SkinFace face, int pixelSize, bool bold = false);

// A transparent label on the skin: text colour, font and alignment set, no background.
QLabel* MakeSkinLabel(QWidget* parent, const QRect& geometry, const QFont& font, const QColor& colour,
                      Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop);

// The title of a dialog: white bold 16-pixel Verdana, in a box to the right edge of the window.
// Create it after the window has its fixed size.
QLabel* MakeActionLabel(QWidget* parent, QPoint topLeft);
