// The drawing primitives of the skin: backgrounds, cards, buttons, icons and the logo mark, each
// painted with a QPainter from the colours of SkinPalette.h.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QSize>

// Backgrounds. bandHeight is the visible title band; the bevel lies right under it.
void PaintWindowBase(QPainter& p, QSize size);
void PaintTitleBand(QPainter& p, int width, int bandHeight);
void PaintFrame(QPainter& p, QSize size, bool rounded);
void PaintFooter(QPainter& p, int width, int top, int bottom);

void PaintCard(QPainter& p, const QRectF& box);
// A groove across a card at y: a dark line over a lit one.
void PaintSeparator(QPainter& p, const QRectF& across, int y);
void PaintRecess(QPainter& p, const QRectF& box, double radius = 3.0);

// Buttons fill the whole picture; the background under their corners is already in the image.
void PaintButton(QPainter& p, const QRectF& box, double radius, bool lit);
void PaintPlate(QPainter& p, const QRectF& box, const QColor& colour);

// Icons, centred in box, in one colour.
void PaintGear(QPainter& p, const QRectF& box, const QColor& colour);
void PaintHelpIcon(QPainter& p, const QRectF& box, const QColor& colour);
void PaintInfoIcon(QPainter& p, const QRectF& box, const QColor& colour);
void PaintMinimizeIcon(QPainter& p, const QRectF& box, const QColor& colour);
void PaintCloseIcon(QPainter& p, const QRectF& box, const QColor& colour);
void PaintFolderIcon(QPainter& p, const QRectF& box, bool lit);
void PaintWarningBadge(QPainter& p, const QRectF& box);
void PaintDriveIcon(QPainter& p, const QRectF& box, const QColor& colour);
// A kind tab over the result list: a rounded tag with the kind's name, tinted with its colour;
// lit (the kind on show), filled with it.
void PaintKindTab(QPainter& p, const QRectF& box, const QString& text, const QColor& colour, bool lit);
void PaintCheckBox(QPainter& p, const QRectF& box, bool checked, bool lit);

// The product's mark: a photograph with a recovery arrow. Drawn at any size.
void PaintLogo(QPainter& p, const QRectF& box);

// Starts a painter with every smoothing hint on.
void BeginPainter(QPainter& p, QImage& image);
