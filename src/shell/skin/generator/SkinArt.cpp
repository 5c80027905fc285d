/*
 * Painting primitives that the skin generator composes into backgrounds, button pictures, tabs and
 * icons. Each takes a QPainter opened by BeginPainter and draws in window pixels into the box or
 * size it is given, so one call serves both the 1x and the 2x canvas; colours come from Palette.
 * Apart from BeginPainter, every exported function that sets pen, brush or transform wraps its
 * work in save and restore, and those that only call fillRect leave the painter untouched. Later
 * calls paint over earlier ones, so a dialog background is built as base, title band, footer,
 * cards, recesses, decoration and frame last.
 */
#include "SkinArt.h"

#include "SkinPalette.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <numbers>

namespace {

QColor WithAlpha(QColor colour, int alpha)
{
    // The function works on its own copy, so a palette constant passed in keeps its alpha. Alpha 0
    // is clear and 255 is opaque.
    colour.setAlpha(alpha);
    return colour;
}

QPointF Polar(QPointF centre, double radius, double degrees)
{
    // Angles run counterclockwise from 3 o'clock, as QPainterPath arcs do. y is subtracted because
    // screen y grows downward, so centre (0,0), radius 10 and 90 degrees give (0,-10), straight
    // above.
    const double rad = degrees * std::numbers::pi / 180.0;
    return {centre.x() + radius * std::cos(rad), centre.y() - radius * std::sin(rad)};
}

// A circular arc with an arrow head at its end, as used by the recovery mark.
void PaintArcArrow(QPainter& p, QPointF centre, double radius, double fromDeg, double spanDeg, double width,
                   const QColor& colour)
{
    QPainterPath arc;
    const QRectF circle(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    // arcMoveTo first places the pen at the start angle; otherwise arcTo would join the arc to the
    // empty path's origin with a straight line.
    arc.arcMoveTo(circle, fromDeg);
    arc.arcTo(circle, fromDeg, spanDeg);
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(arc);

    const double endDeg = fromDeg + spanDeg;
    const QPointF tip = Polar(centre, radius, endDeg);
    // Positive spans travel counterclockwise, so the direction of travel lies 90 degrees past the
    // end angle. In PaintLogo's call the end is 370, the tangent 460, which is the same as 100
    // degrees.
    const double direction = spanDeg > 0 ? 1.0 : -1.0;
    // Tangent at the end of the arc, in the direction of travel.
    const double tangentDeg = endDeg + 90.0 * direction;
    const double head = width * 2.1;
    // The head scales with the stroke width. Width 4.5 gives a head of 9.45: a point 8.5 ahead of
    // the tip along the tangent and a base 2 x 0.75 x 9.45 = 14.2 wide, lying radially across the
    // stroke.
    const QPointF forward = Polar(tip, head * 0.9, tangentDeg) - tip;
    const QPointF side = Polar(tip, head, endDeg) - tip;
    QPolygonF arrow;
    arrow << tip + forward << tip + side * 0.75 << tip - side * 0.75;
    // The head is filled without an outline, so the round-cap pen set above does not swell it.
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(arrow);
}

} // namespace

void BeginPainter(QPainter& p, QImage& image)
{
    // QPainter::begin resets the painter's settings, so the render hints must come after it. The
    // image must outlive the painter, and callers end the painter before the pixels are saved.
    p.begin(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
}

void PaintWindowBase(QPainter& p, QSize size)
{
    QLinearGradient base(0, 0, 0, size.height());
    base.setColorAt(0.0, Palette::BackTop);
    base.setColorAt(1.0, Palette::BackBottom);
    p.fillRect(QRect(QPoint(0, 0), size), base);

    // A soft light from the upper left keeps the large surface from looking flat.
    QRadialGradient glow(QPointF(size.width() * 0.28, 0), size.width() * 0.75);
    // The radial glow is centred on the top edge at 28% of the width with a radius of 75%. For
    // width 706 that puts the centre at x 197.7 with radius 529.5, fading from alpha 70 to
    // nothing.
    glow.setColorAt(0.0, WithAlpha(Palette::BackGlow, 70));
    glow.setColorAt(1.0, WithAlpha(Palette::BackGlow, 0));
    p.fillRect(QRect(QPoint(0, 0), size), glow);
}

void PaintTitleBand(QPainter& p, int width, int bandHeight)
{
    QLinearGradient band(0, 0, 0, bandHeight);
    band.setColorAt(0.0, Palette::BandTop);
    band.setColorAt(1.0, Palette::BandBottom);
    // The band fills rows 0 to bandHeight-1. The sheen below covers the top half by integer
    // division, so a band of 34 gives 17 rows.
    p.fillRect(QRect(0, 0, width, bandHeight), band);

    // A sheen along the top edge.
    QLinearGradient sheen(0, 0, 0, bandHeight * 0.5);
    sheen.setColorAt(0.0, QColor(255, 255, 255, 28));
    sheen.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.fillRect(QRect(0, 0, width, bandHeight / 2), sheen);

    // The bevel: a lit line that fades out at both ends over a dark one.
    QLinearGradient light(0, 0, width, 0);
    light.setColorAt(0.0, WithAlpha(Palette::BevelLight, 40));
    // The two bevel rows lie just below the band, at bandHeight and bandHeight+1. The lit row
    // holds alpha 230 from 25% to 75% of the width and fades to 40 at the ends; for width 320,
    // full strength runs from x 80 to 240.
    light.setColorAt(0.25, WithAlpha(Palette::BevelLight, 230));
    light.setColorAt(0.75, WithAlpha(Palette::BevelLight, 230));
    light.setColorAt(1.0, WithAlpha(Palette::BevelLight, 40));
    p.fillRect(QRect(0, bandHeight, width, 1), light);
    p.fillRect(QRect(0, bandHeight + 1, width, 1), Palette::BevelDark);
}

void PaintFrame(QPainter& p, QSize size, bool rounded)
{
    // save and restore keep the caller's brush, which is replaced by NoBrush here.
    p.save();
    p.setBrush(Qt::NoBrush);
    if (rounded) {
        // The outline leaves row 0 and column 0 outside the window: the frame starts at 1.
        p.setPen(QPen(Palette::Outline, 1.0));
        // A 1-pixel pen on x 1.5 covers exactly pixel column 1, the first one RoundedWindowRegion
        // keeps. The right edge at width-0.5 covers column width-1, its last, so for width 320
        // these are columns 1 and 319.
        p.drawRoundedRect(QRectF(1.5, 1.5, size.width() - 2.0, size.height() - 2.0), 2.0, 2.0);
        p.setPen(QPen(QColor(255, 255, 255, 22), 1.0));
        // One pixel further in, a faint white line gives the frame an inner highlight.
        p.drawRoundedRect(QRectF(2.5, 2.5, size.width() - 4.0, size.height() - 4.0), 1.5, 1.5);
    } else {
        p.setPen(QPen(Palette::Outline, 1.0));
        // The square frame sits on the outermost ring of pixels, 0 to width-1, because the main
        // window's outline is not cut.
        p.drawRect(QRectF(0.5, 0.5, size.width() - 1.0, size.height() - 1.0));
    }
    p.restore();
}

void PaintFooter(QPainter& p, int width, int top, int bottom)
{
    QLinearGradient shade(0, top, 0, bottom);
    shade.setColorAt(0.0, QColor(0, 0, 0, 50));
    shade.setColorAt(1.0, QColor(0, 0, 0, 90));
    // The shade darkens downward from alpha 50 to 90. The first row then gets a dark line, and the
    // next a light line that peaks at alpha 170 in the middle and is clear at both ends, so the
    // footer reads as a step down.
    p.fillRect(QRect(0, top, width, bottom - top), shade);
    p.fillRect(QRect(0, top, width, 1), QColor(0, 0, 0, 110));
    QLinearGradient light(0, 0, width, 0);
    light.setColorAt(0.0, WithAlpha(Palette::CardEdge, 0));
    light.setColorAt(0.5, WithAlpha(Palette::CardHighlight, 170));
    light.setColorAt(1.0, WithAlpha(Palette::CardEdge, 0));
    p.fillRect(QRect(0, top + 1, width, 1), light);
}

void PaintCard(QPainter& p, const QRectF& box)
{
    p.save();
    // Drop shadow, two soft steps.
    p.setPen(Qt::NoPen);
    // The shadows go down first so the card paints over all but their lower edge. One is shifted 2
    // pixels down; the other is 1 pixel wider on each side and reaches 3 pixels below.
    p.setBrush(QColor(0, 0, 0, 45));
    p.drawRoundedRect(box.translated(0, 2), Palette::CardRadius, Palette::CardRadius);
    p.setBrush(QColor(0, 0, 0, 30));
    p.drawRoundedRect(box.adjusted(-1, 0, 1, 3), Palette::CardRadius + 1, Palette::CardRadius + 1);

    QLinearGradient fill(box.topLeft(), box.bottomLeft());
    fill.setColorAt(0.0, Palette::CardTop);
    fill.setColorAt(1.0, Palette::CardBottom);
    p.setBrush(fill);
    p.setPen(QPen(Palette::CardEdge, 1.0));
    // The half-pixel inset puts the 1-pixel edge exactly on the box's outer pixels instead of
    // blurring it across two.
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), Palette::CardRadius, Palette::CardRadius);

    // Highlight along the upper rim.
    QLinearGradient rim(box.topLeft(), box.topLeft() + QPointF(0, 14));
    // The gradient runs 14 pixels down from the top, alpha 200 to 0, so the rim line one pixel
    // inside the edge shows only along the upper part.
    rim.setColorAt(0.0, WithAlpha(Palette::CardHighlight, 200));
    rim.setColorAt(1.0, WithAlpha(Palette::CardHighlight, 0));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QBrush(rim), 1.0));
    p.drawRoundedRect(box.adjusted(1.5, 1.5, -1.5, -1.5), Palette::CardRadius - 1, Palette::CardRadius - 1);
    p.restore();
}

void PaintSeparator(QPainter& p, const QRectF& across, int y)
{
    QLinearGradient dark(across.left(), 0, across.right(), 0);
    dark.setColorAt(0.0, QColor(0, 0, 0, 0));
    dark.setColorAt(0.15, QColor(0, 0, 0, 110));
    dark.setColorAt(0.85, QColor(0, 0, 0, 110));
    dark.setColorAt(1.0, QColor(0, 0, 0, 0));
    // Two one-pixel rows, dark at y and light at y+1, make an engraved line. Both fade in over the
    // first and last 15%, so across 288 pixels full strength runs from 43.2 to 244.8.
    p.fillRect(QRectF(across.left(), y, across.width(), 1), dark);
    QLinearGradient light(across.left(), 0, across.right(), 0);
    light.setColorAt(0.0, WithAlpha(Palette::CardHighlight, 0));
    light.setColorAt(0.15, WithAlpha(Palette::CardHighlight, 90));
    light.setColorAt(0.85, WithAlpha(Palette::CardHighlight, 90));
    light.setColorAt(1.0, WithAlpha(Palette::CardHighlight, 0));
    p.fillRect(QRectF(across.left(), y + 1, across.width(), 1), light);
}

void PaintRecess(QPainter& p, const QRectF& box, double radius)
{
    p.save();
    p.setPen(QPen(Palette::RecessEdge, 1.0));
    p.setBrush(Palette::Recess);
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    // Inner shadow at the top, a faint light at the bottom edge.
    p.setPen(QPen(QColor(0, 0, 0, 120), 1.0));
    // The inner shadow and the bottom light stop radius pixels short of each end, where the
    // corners curve. The shadow lies on row top+1, inside the edge. The light at bottom()+0.5
    // falls on the row just below the box, since QRectF's bottom() is top plus height.
    p.drawLine(QPointF(box.left() + radius, box.top() + 1.5), QPointF(box.right() - radius, box.top() + 1.5));
    p.setPen(QPen(WithAlpha(Palette::CardHighlight, 90), 1.0));
    p.drawLine(QPointF(box.left() + radius, box.bottom() + 0.5), QPointF(box.right() - radius, box.bottom() + 0.5));
    p.restore();
}

void PaintButton(QPainter& p, const QRectF& whole, double radius, bool lit)
{
    p.save();
    // The half-pixel inset keeps the 1-pixel edge sharp; a 93x30 button draws its body at
    // (0.5,0.5) sized 92x29.
    const QRectF box = whole.adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient fill(box.topLeft(), box.bottomLeft());
    fill.setColorAt(0.0, lit ? Palette::LitTop : Palette::ButtonTop);
    fill.setColorAt(1.0, lit ? Palette::LitBottom : Palette::ButtonBottom);
    p.setPen(QPen(Palette::ButtonEdge, 1.0));
    p.setBrush(fill);
    p.drawRoundedRect(box, radius, radius);

    // Gloss over the upper half.
    QPainterPath gloss;
    // The gloss covers the upper half less the rim: for a 29-pixel body it starts 1.5 in and is
    // 29/2 - 1.5 = 13 pixels tall.
    const QRectF upper = box.adjusted(1.5, 1.5, -1.5, -box.height() * 0.5);
    gloss.addRoundedRect(upper, radius - 1.5, radius - 1.5);
    QLinearGradient glossFill(upper.topLeft(), upper.bottomLeft());
    glossFill.setColorAt(0.0, QColor(255, 255, 255, lit ? 80 : 55));
    glossFill.setColorAt(1.0, QColor(255, 255, 255, lit ? 18 : 8));
    p.setPen(Qt::NoPen);
    p.setBrush(glossFill);
    p.drawPath(gloss);

    // The rim: bright on top, fading down; the lit look also glows all round.
    QLinearGradient rim(box.topLeft(), box.bottomLeft());
    // Unlit, the rim fades from alpha 210 at the top to 20 at the bottom. Lit, it blends from
    // LitRim into LitGlow and stays strong to the bottom, and a second ring 2 pixels in adds the
    // glow.
    rim.setColorAt(0.0, lit ? Palette::LitRim : WithAlpha(Palette::ButtonRim, 210));
    rim.setColorAt(0.6, WithAlpha(lit ? Palette::LitGlow : Palette::ButtonRim, lit ? 150 : 40));
    rim.setColorAt(1.0, WithAlpha(lit ? Palette::LitGlow : Palette::ButtonRim, lit ? 200 : 20));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QBrush(rim), 1.0));
    p.drawRoundedRect(box.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    if (lit) {
        p.setPen(QPen(WithAlpha(Palette::LitGlow, 70), 1.0));
        p.drawRoundedRect(box.adjusted(2, 2, -2, -2), radius - 2, radius - 2);
    }
    p.restore();
}

void PaintPlate(QPainter& p, const QRectF& whole, const QColor& colour)
{
    p.save();
    const QRectF box = whole.adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient fill(box.topLeft(), box.bottomLeft());
    // The fill runs from a lighter tint at the top to the colour itself, with an even lighter
    // edge. The generator draws a plate only behind lit title buttons.
    fill.setColorAt(0.0, colour.lighter(135));
    fill.setColorAt(1.0, colour);
    p.setPen(QPen(colour.lighter(170), 1.0));
    p.setBrush(fill);
    p.drawRoundedRect(box, Palette::PlateRadius, Palette::PlateRadius);
    p.restore();
}

void PaintGear(QPainter& p, const QRectF& box, const QColor& colour)
{
    p.save();
    const double size = std::min(box.width(), box.height());
    const QPointF c = box.center();
    // With s the smaller side, the teeth reach 0.5 s, the body 0.36 s and the hole 0.16 s; the
    // 15-pixel title glyph gives 7.5, 5.4 and 2.4.
    const double outer = size * 0.5, inner = size * 0.36, hole = size * 0.16;
    const int teeth = 8;
    QPainterPath gear;
    gear.setFillRule(Qt::WindingFill);
    QPolygonF ring;
    for (int i = 0; i < teeth; ++i) {
        // Each of the 8 teeth owns 45 degrees centred on 45 x i, so tooth 0 points to 3 o'clock.
        // Its flanks run from ±21.4 degrees at the body radius to ±9.45 degrees at the tip, and
        // the 32 points form one closed ring.
        const double base = 360.0 / teeth * i;
        const double half = 360.0 / teeth / 2;
        ring << Polar(c, inner, base - half * 0.95) << Polar(c, outer, base - half * 0.42)
             << Polar(c, outer, base + half * 0.42) << Polar(c, inner, base + half * 0.95);
    }
    gear.addPolygon(ring);
    gear.closeSubpath();
    QPainterPath holePath;
    holePath.addEllipse(c, hole, hole);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // subtracted removes the hole from the geometry, so it stays empty whatever the fill rule.
    p.drawPath(gear.subtracted(holePath));
    p.restore();
}

namespace {

void PaintRingGlyph(QPainter& p, const QRectF& box, const QColor& colour, const QString& glyph, double glyphScale)
{
    p.save();
    const double size = std::min(box.width(), box.height());
    // The 0.75 inset keeps the 1.5-wide pen inside the box, with its outer edge touching the box's
    // edge.
    const QRectF ring(box.center().x() - size / 2 + 0.75, box.center().y() - size / 2 + 0.75, size - 1.5, size - 1.5);
    p.setPen(QPen(colour, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(ring);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    // The pixel size rounds size x glyphScale: 14 x 0.72 = 10.08 gives 10, and an 18-pixel badge,
    // 12.96, gives 13.
    font.setPixelSize(static_cast<int>(std::lround(size * glyphScale)));
    QPainterPath text;
    text.addText(0, 0, font, glyph);
    const QRectF bounds = text.boundingRect();
    // This centres the glyph's ink rather than its baseline box on the ring, so both "?" and "i"
    // sit in the middle. restore undoes the translation.
    p.translate(ring.center() - bounds.center());
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(text);
    p.restore();
}

} // namespace

void PaintHelpIcon(QPainter& p, const QRectF& box, const QColor& colour)
{
    PaintRingGlyph(p, box, colour, QStringLiteral("?"), 0.72);
}

void PaintInfoIcon(QPainter& p, const QRectF& box, const QColor& colour)
{
    PaintRingGlyph(p, box, colour, QStringLiteral("i"), 0.72);
}

void PaintMinimizeIcon(QPainter& p, const QRectF& box, const QColor& colour)
{
    p.save();
    const double w = std::min(box.width(), box.height());
    p.setPen(QPen(colour, 2.0, Qt::SolidLine, Qt::RoundCap));
    // The title buttons pass a 12x14 glyph, so w is 12: the line sits 3.84 below the centre and is
    // 9.12 long before the round caps.
    const double y = box.center().y() + w * 0.32;
    p.drawLine(QPointF(box.center().x() - w * 0.38, y), QPointF(box.center().x() + w * 0.38, y));
    p.restore();
}

void PaintCloseIcon(QPainter& p, const QRectF& box, const QColor& colour)
{
    p.save();
    // The 12x12 glyph gives h = 4.32, so each stroke of the cross runs 4.32 pixels out from the
    // centre on both axes before the round caps.
    const double h = std::min(box.width(), box.height()) * 0.36;
    const QPointF c = box.center();
    p.setPen(QPen(colour, 2.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c + QPointF(-h, -h), c + QPointF(h, h));
    p.drawLine(c + QPointF(-h, h), c + QPointF(h, -h));
    p.restore();
}

void PaintFolderIcon(QPainter& p, const QRectF& box, bool lit)
{
    p.save();
    const double w = box.width(), h = box.height();
    // The back panel starts 12% down, so for a 16x13 box it is 11.44 tall. Its outline runs flat
    // to 36% of the width, slopes down to 46% at 14% of the height, then continues to the right
    // edge, with 1.5-pixel rounded corners at the top.
    const QRectF back(box.left(), box.top() + h * 0.12, w, h * 0.88);
    QPainterPath tab;
    tab.moveTo(back.left(), back.top() + 1.5);
    tab.quadTo(back.left(), back.top(), back.left() + 1.5, back.top());
    tab.lineTo(back.left() + w * 0.36, back.top());
    tab.lineTo(back.left() + w * 0.46, back.top() + h * 0.14);
    tab.lineTo(back.right() - 1.5, back.top() + h * 0.14);
    tab.quadTo(back.right(), back.top() + h * 0.14, back.right(), back.top() + h * 0.14 + 1.5);
    tab.lineTo(back.right(), back.bottom());
    tab.lineTo(back.left(), back.bottom());
    tab.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(lit ? Palette::FolderDark.lighter(115) : Palette::FolderDark);
    p.drawPath(tab);

    // The front flap, slanted a little, lighter.
    QPainterPath front;
    // The flap starts 30% down and 10% in from the left, overshoots the right edge by half a pixel
    // and slants 6% in at the bottom. It is drawn after the back, so it covers the back's lower
    // part.
    front.moveTo(back.left() + w * 0.10, back.top() + h * 0.30);
    front.lineTo(back.right() + 0.5, back.top() + h * 0.30);
    front.lineTo(back.right() - w * 0.06, back.bottom());
    front.lineTo(back.left(), back.bottom());
    front.closeSubpath();
    QLinearGradient fill(0, back.top() + h * 0.3, 0, back.bottom());
    fill.setColorAt(0.0, lit ? Palette::Folder.lighter(118) : Palette::Folder.lighter(108));
    fill.setColorAt(1.0, lit ? Palette::Folder : Palette::Folder.darker(108));
    p.setBrush(fill);
    p.drawPath(front);
    p.restore();
}

void PaintWarningBadge(QPainter& p, const QRectF& box)
{
    p.save();
    // Sizes come from the smaller side: a 22x20 badge gives w 20, a triangle from 9.2 above the
    // centre to 8.4 below and 20 wide at the base. The mark is a 2.2-wide stroke from 3.2 above to
    // 2.8 below the centre, and drawPoint with a round cap adds the dot 5.8 below.
    const double w = std::min(box.width(), box.height());
    const QPointF c = box.center();
    QPainterPath triangle;
    triangle.moveTo(c.x(), c.y() - w * 0.46);
    triangle.lineTo(c.x() + w * 0.5, c.y() + w * 0.42);
    triangle.lineTo(c.x() - w * 0.5, c.y() + w * 0.42);
    triangle.closeSubpath();
    p.setPen(QPen(Palette::Warning.darker(130), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QLinearGradient fill(0, c.y() - w * 0.46, 0, c.y() + w * 0.42);
    fill.setColorAt(0.0, Palette::Warning.lighter(120));
    fill.setColorAt(1.0, Palette::Warning);
    p.setBrush(fill);
    p.drawPath(triangle);
    p.setPen(QPen(QColor(0x3A, 0x22, 0x00), w * 0.11, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(c.x(), c.y() - w * 0.16), QPointF(c.x(), c.y() + w * 0.14));
    p.drawPoint(QPointF(c.x(), c.y() + w * 0.29));
    p.restore();
}

void PaintDriveIcon(QPainter& p, const QRectF& box, const QColor& colour)
{
    // A disk drive seen from the front: a slab with a lit top face and an activity light.
    p.save();
    // The body fills 62% of the height, starting 30% down, and the top face rises from it to the
    // box's top, narrower at the back. For a 20x14 box the body is 19 wide and 8.68 tall from 4.2
    // down. The activity light keeps its own colour whatever colour is passed.
    const QRectF body(box.left() + 0.5, box.top() + box.height() * 0.3, box.width() - 1, box.height() * 0.62);
    QPolygonF top;
    top << QPointF(body.left() + 2, body.top()) << QPointF(body.left() + 4.5, box.top() + 0.5)
        << QPointF(body.right() - 4.5, box.top() + 0.5) << QPointF(body.right() - 2, body.top());
    p.setPen(Qt::NoPen);
    p.setBrush(WithAlpha(colour, 110));
    p.drawPolygon(top);
    QLinearGradient face(body.topLeft(), body.bottomLeft());
    face.setColorAt(0.0, colour);
    face.setColorAt(1.0, colour.darker(140));
    p.setBrush(face);
    p.drawRoundedRect(body, 2, 2);
    p.setBrush(QColor(0x3C, 0xE0, 0x7A));
    p.drawEllipse(QPointF(body.right() - 3.5, body.center().y()), 1.4, 1.4);
    p.setBrush(Palette::CardBottom);
    for (int i = 0; i < 4; ++i)
        p.drawRect(QRectF(body.left() + 2.5 + i * 2.5, body.center().y() - 1.5, 1.2, 3));
    p.restore();
}

void PaintKindTab(QPainter& p, const QRectF& box, const QString& text, const QColor& colour, bool lit)
{
    p.save();
    const QRectF pill = box.adjusted(1.5, 1.5, -1.5, -1.5);
    // A radius of half the pill's height gives it fully round ends.
    const double radius = pill.height() / 2;
    // When lit, a translucent glow over the whole box comes first, then a filled pill. When unlit,
    // only a tinted outline at alpha 170 over a faint fill of alpha 30 is drawn.
    if (lit) {
        // A soft glow around, then the pill filled with the kind's colour.
        p.setPen(Qt::NoPen);
        p.setBrush(WithAlpha(colour, 60));
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius + 1, radius + 1);
        QLinearGradient fill(pill.topLeft(), pill.bottomLeft());
        fill.setColorAt(0.0, colour.lighter(125));
        fill.setColorAt(1.0, colour.darker(112));
        p.setPen(QPen(colour.lighter(160), 1.0));
        p.setBrush(fill);
    } else {
        p.setPen(QPen(WithAlpha(colour, 170), 1.0));
        p.setBrush(WithAlpha(colour, 30));
    }
    p.drawRoundedRect(pill, radius, radius);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(11);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    p.setFont(font);
    // Lit text takes the dark field colour so it stands out on the bright pill; unlit text takes a
    // lighter tint of the kind's colour.
    p.setPen(lit ? Palette::Recess : colour.lighter(125));
    p.drawText(pill, Qt::AlignCenter, text);
    p.restore();
}

void PaintCheckBox(QPainter& p, const QRectF& box, bool checked, bool lit)
{
    p.save();
    // The generator's 17x17 box gives a 16x16 body. When checked, the body takes the lit button
    // colours and the tick passes through 24%, 43% and 78% of its width.
    const QRectF inner = box.adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(lit ? Palette::LitRim : Palette::ButtonRim, 1.0));
    QLinearGradient fill(inner.topLeft(), inner.bottomLeft());
    fill.setColorAt(0.0, checked ? Palette::LitTop : Palette::Recess);
    fill.setColorAt(1.0, checked ? Palette::LitBottom : Palette::CardBottom);
    p.setBrush(fill);
    p.drawRoundedRect(inner, 3, 3);
    if (checked) {
        QPainterPath tick;
        tick.moveTo(inner.left() + inner.width() * 0.24, inner.top() + inner.height() * 0.52);
        tick.lineTo(inner.left() + inner.width() * 0.43, inner.top() + inner.height() * 0.72);
        tick.lineTo(inner.left() + inner.width() * 0.78, inner.top() + inner.height() * 0.28);
        p.setPen(QPen(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    }
    p.restore();
}

void PaintLogo(QPainter& p, const QRectF& box)
{
    p.save();
    const double s = std::min(box.width(), box.height());
    p.translate(box.center());
    // Maps a 108-unit square onto the box, so a 24-pixel box scales by 0.222 and a 128-pixel icon
    // by 1.185. The extra shift of 3.5 units up and left makes room for the badge: its outline
    // reaches 52.75 units towards the lower right (30 + 21 + 1.75), which becomes 49.25 after the
    // shift, inside half the square's 54.
    p.scale(s / 108.0, s / 108.0);
    p.translate(-3.5, -3.5);
    // From here on the mark is drawn on a grid of about 100 x 100 centred at the origin.

    // A second photograph behind, turned a little: the stack of finds.
    p.save();
    // QPainter turns clockwise for positive angles, so -12 tilts the back photograph
    // counterclockwise; the inner save and restore keep the rotation off the rest of the mark.
    p.rotate(-12);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x9E, 0xCD, 0xFF));
    p.drawRoundedRect(QRectF(-40, -36, 72, 66), 7, 7);
    p.restore();

    // The front photograph: white frame, sky, sun, hills.
    const QRectF frame(-34, -30, 72, 66);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 60));
    // A translucent copy shifted 1.5 right and 2.5 down is the front photograph's shadow.
    p.drawRoundedRect(frame.translated(1.5, 2.5), 7, 7);
    p.setBrush(Qt::white);
    p.drawRoundedRect(frame, 7, 7);
    const QRectF picture = frame.adjusted(6, 6, -6, -6);
    QPainterPath clip;
    clip.addRoundedRect(picture, 3, 3);
    p.save();
    // Inside the rounded clip the hills may overshoot the picture by 2 units, so no seam shows at
    // its edges. The clip is restored before the badge, which overlaps the frame.
    p.setClipPath(clip);
    QLinearGradient sky(picture.topLeft(), picture.bottomLeft());
    sky.setColorAt(0.0, QColor(0x6C, 0xBB, 0xFF));
    sky.setColorAt(1.0, QColor(0x2A, 0x74, 0xD8));
    p.fillRect(picture, sky);
    p.setBrush(Palette::Sun);
    p.drawEllipse(QPointF(picture.right() - 14, picture.top() + 13), 7.5, 7.5);
    QPolygonF far;
    far << QPointF(picture.left() - 2, picture.bottom()) << QPointF(picture.left() + 22, picture.top() + 22)
        << QPointF(picture.left() + 40, picture.bottom() - 8) << QPointF(picture.right() + 2, picture.bottom());
    p.setBrush(QColor(0x1E, 0x55, 0x9A));
    p.drawPolygon(far);
    QPolygonF near;
    near << QPointF(picture.left() + 10, picture.bottom() + 2) << QPointF(picture.left() + 38, picture.top() + 30)
         << QPointF(picture.right() + 2, picture.bottom() - 4) << QPointF(picture.right() + 2, picture.bottom() + 2);
    p.setBrush(QColor(0x0F, 0x33, 0x66));
    p.drawPolygon(near);
    p.restore();

    // The recovery badge: a round arrow turning back, on a warm disc.
    const QPointF badge(30, 30);
    p.setPen(QPen(QColor(0x0B, 0x1C, 0x36), 3.5));
    // The gradient's centre lies 6 units up and left of the disc's centre, lighting it from there,
    // and the 3.5-wide dark pen rings the disc.
    QRadialGradient disc(badge + QPointF(-6, -6), 30);
    disc.setColorAt(0.0, QColor(0x7D, 0xE3, 0x9B));
    disc.setColorAt(1.0, QColor(0x1F, 0xA8, 0x5A));
    p.setBrush(disc);
    p.drawEllipse(badge, 21, 21);
    // The arrow starts at 120 degrees and turns 250 degrees counterclockwise, ending at 370, just
    // past 3 o'clock, where PaintArcArrow places the head.
    PaintArcArrow(p, badge, 11, 120, 250, 4.5, Qt::white);
    p.restore();
}
