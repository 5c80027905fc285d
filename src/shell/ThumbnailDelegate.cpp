/*
 * Draws each cell of the result list by hand, at the fixed size passed in. It draws a rounded box
 * inset by Gap, filled when the item is selected or hovered, and a ring when the item is the
 * view's current index. Over that goes the icon, centred horizontally at a fixed height. The
 * caption is elided to one line below the icon.
 */
#include "shell/ThumbnailDelegate.h"

#include <QAbstractItemView>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>

const QColor ThumbnailDelegate::Selected(0x2F, 0x6C, 0xB3);
const QColor ThumbnailDelegate::CurrentRing(0x9E, 0xCD, 0xFF);
const QColor ThumbnailDelegate::CurrentRingSelected(Qt::white);

namespace {

const QColor Hovered(0x15, 0x31, 0x5C);
const QColor SelectedEdge(0x5C, 0x9B, 0xEA);
const QColor Caption(0xE6, 0xF1, 0xFF);
const QColor CaptionDisabled(0x6D, 0x86, 0xA6);
constexpr double Radius = 5.0;
constexpr int IconSide = 80;
constexpr int IconTop = 4;      // from the top of the highlight
constexpr int CaptionGap = 2;   // between the thumbnail and its caption

} // namespace

// sizeHint returns this cell for every index, so all rows and columns of the grid are the same.
ThumbnailDelegate::ThumbnailDelegate(QSize cell, QObject* parent) : QStyledItemDelegate(parent), cell_(cell) {}

QSize ThumbnailDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return cell_;
}

void ThumbnailDelegate::paint(QPainter* painter, const QStyleOptionViewItem& styleOption, const QModelIndex& index) const
{
    QStyleOptionViewItem option = styleOption;
    initStyleOption(&option, index);
    const bool enabled = option.state & QStyle::State_Enabled;
    const bool selected = option.state & QStyle::State_Selected;
    const bool hovered = option.state & QStyle::State_MouseOver;
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    // Only an item in a view can be current, and a disabled item never gets the ring.
    const bool current = enabled && view && view->currentIndex() == index;

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The extra half pixel puts the 1-pixel pen on whole pixels: for a rect at 0 with width 100,
    // the box spans 3.5 to 96.5, so the edge fills pixel columns 3 and 96.
    const QRectF box = QRectF(option.rect).adjusted(Gap + 0.5, Gap + 0.5, -Gap - 0.5, -Gap - 0.5);
    if (selected) {
        painter->setPen(QPen(SelectedEdge, 1.0));
        painter->setBrush(Selected);
        painter->drawRoundedRect(box, Radius, Radius);
    } else if (hovered && enabled) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(Hovered);
        painter->drawRoundedRect(box, Radius, Radius);
    }
    if (current) {
        painter->setPen(QPen(selected ? CurrentRingSelected : CurrentRing, 2.0));
        painter->setBrush(Qt::NoBrush);
        // Half a pixel further in, with a radius half a pixel smaller, the ring keeps the same
        // centre of curve as the highlight.
        painter->drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), Radius - 0.5, Radius - 0.5);
    }

    const QRect inner = option.rect.adjusted(Gap, Gap, -Gap, -Gap);
    // QRect::center rounds down, so +1 centres the icon. Inner 3..96 has centre 49, so the icon
    // spans 10..89, with 7 pixels on each side.
    const QRect iconBox(inner.center().x() - IconSide / 2 + 1, inner.top() + IconTop, IconSide, IconSide);
    if (!option.icon.isNull())
        option.icon.paint(painter, iconBox, Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled);

    // QRect::bottom is the last row, so +1 is the first row under the icon; the caption keeps 3
    // pixels from each side.
    const QRect captionBox(inner.left() + 3, iconBox.bottom() + 1 + CaptionGap, inner.width() - 6,
                           inner.bottom() - iconBox.bottom() - CaptionGap);
    painter->setFont(option.font);
    painter->setPen(!enabled ? CaptionDisabled : selected ? QColor(Qt::white) : Caption);
    const QString caption = option.fontMetrics.elidedText(option.text, option.textElideMode, captionBox.width());
    painter->drawText(captionBox, Qt::AlignHCenter | Qt::AlignTop, caption);
    painter->restore();
}
