/*
 * Supplies the shared look for skinned windows: fonts chosen by face and pixel size, transparent
 * labels coloured for the skin, the dialog title label, and one style sheet for the standard
 * controls. MakeActionLabel builds on MakeSkinLabel and SkinFont, so titles share the labels'
 * transparency and disabled colour.
 */
#include "shell/skin/SkinLook.h"

#include <QPalette>

QFont SkinFont(SkinFace face, int pixelSize, bool bold)
{
    // Only Verdana maps to the first family; Arial and any other face get the second.
    QFont font(face == SkinFace::Verdana ? QStringLiteral("DejaVu Sans") : QStringLiteral("Liberation Sans"));
    // Pixel sizes keep text fixed against the artwork, which is laid out in pixels, instead of
    // following the point-to-pixel setting.
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

QLabel* MakeSkinLabel(QWidget* parent, const QRect& geometry, const QFont& font, const QColor& colour,
                      Qt::Alignment alignment)
{
    auto* label = new QLabel(parent);
    label->setGeometry(geometry);
    label->setFont(font);
    label->setAlignment(alignment);
    // With no fill and a translucent background, the skin picture under the label shows through.
    label->setAutoFillBackground(false);
    label->setAttribute(Qt::WA_TranslucentBackground);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    // Disabled text gets one fixed muted colour, whatever the enabled colour is.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x7C, 0x96, 0xBA));
    label->setPalette(palette);
    return label;
}

QLabel* MakeActionLabel(QWidget* parent, QPoint topLeft)
{
    // Width runs to 8 pixels short of the parent's right edge, so the parent must already have its
    // size: a window 324 wide with the title at x 12 gives 304.
    QLabel* label = MakeSkinLabel(parent, QRect(topLeft, QSize(parent->width() - topLeft.x() - 8, 24)), SkinFont(SkinFace::Verdana, 16, true),
                                  SkinTitleWhite);
    label->setObjectName(QStringLiteral("ActionLabel"));
    return label;
}

// Returns one sheet for callers to apply with setStyleSheet; the check box indicators are 17
// pixels square to match Check1's 17 by 17 geometry in the note window.
QString SkinControlStyle()
{
    // Colours as in the generator's palette: recess #081326, card edge #2A5288, accent #4EA1FF.
    return QStringLiteral(R"(
QComboBox { background: #081326; color: #E6F1FF; border: 1px solid #2A5288; border-radius: 3px;
            padding: 1px 6px; font-family: "Liberation Sans"; font-size: 12px; }
QComboBox:hover { border-color: #4EA1FF; }
QComboBox:disabled { color: #6F8AAE; }
QComboBox::drop-down { width: 20px; border: none; }
QComboBox::down-arrow { image: url(:/skin/common/DropDownArrow.png); }
QComboBox QAbstractItemView { background: #0B1B35; color: #E6F1FF; border: 1px solid #2A5288;
                              selection-background-color: #2F6EC4; selection-color: white; outline: 0; }
QListView, QListWidget { background: #081326; color: #D8E8FF; border: none; outline: 0;
                         font-family: "Liberation Sans"; font-size: 11px; }
QListView::item:selected { background: #2F6EC4; color: white; border-radius: 3px; }
QListView::item:hover:!selected { background: #15315C; border-radius: 3px; }
QProgressBar { background: #081326; border: 1px solid #2A5288; border-radius: 3px; color: white;
               text-align: center; font-family: "DejaVu Sans"; font-size: 9px; }
QProgressBar::chunk { border-radius: 2px;
                      background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #6CB4FF, stop:1 #2563C2); }
QLineEdit { background: #081326; color: #D8E8FF; border: 1px solid #2A5288; border-radius: 3px; padding: 0 4px;
            font-family: "Liberation Sans"; font-size: 11px; }
QLineEdit:disabled { color: #BFD6F2; }
QCheckBox::indicator { width: 17px; height: 17px; }
QCheckBox::indicator:unchecked { image: url(:/skin/TForm4c/Check1Off.png); }
QCheckBox::indicator:unchecked:hover { image: url(:/skin/TForm4c/Check1OffLit.png); }
QCheckBox::indicator:checked { image: url(:/skin/TForm4c/Check1On.png); }
QCheckBox::indicator:checked:hover { image: url(:/skin/TForm4c/Check1OnLit.png); }
QToolTip { background: #0E2242; color: #E6F1FF; border: 1px solid #4EA1FF; padding: 3px;
           font-family: "DejaVu Sans"; font-size: 11px; }
QMenu { background: #0E2242; color: #E6F1FF; border: 1px solid #2A5288; padding: 3px; }
QMenu::item { padding: 4px 18px; }
QMenu::item:selected { background: #2F6EC4; border-radius: 3px; }
QScrollBar:vertical { background: #081326; width: 12px; margin: 0; }
QScrollBar::handle:vertical { background: #2A5288; border-radius: 4px; min-height: 24px; margin: 2px; }
QScrollBar::handle:vertical:hover { background: #3D6FB0; }
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }
QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }
)");
}
