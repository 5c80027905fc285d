#include "shell/skin/SkinLook.h"

#include <QPalette>

QFont SkinFont(SkinFace face, int pixelSize, bool bold)
{
    QFont font(face == SkinFace::Verdana ? QStringLiteral("DejaVu Sans") : QStringLiteral("Liberation Sans"));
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
    label->setAutoFillBackground(false);
    label->setAttribute(Qt::WA_TranslucentBackground);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, colour.darker(160));
    label->setPalette(palette);
    return label;
}

QLabel* MakeActionLabel(QWidget* parent, QPoint topLeft)
{
    QLabel* label = MakeSkinLabel(parent, QRect(topLeft, QSize(parent->width() - topLeft.x() - 8, 24)), SkinFont(SkinFace::Verdana, 16, true),
                                  SkinTitleWhite);
    label->setObjectName(QStringLiteral("ActionLabel"));
    return label;
}
