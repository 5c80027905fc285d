// How the result list draws a find: its thumbnail with the caption under it, inside a cell of the
// list's grid. A selected find is its own rounded highlight with a gap to its neighbours, so a
// run of selected finds never merges into one bar; the current find (the keyboard's) carries a
// ring, selected or not.
#pragma once

#include <QColor>
#include <QSize>
#include <QStyledItemDelegate>

class ThumbnailDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    ThumbnailDelegate(QSize cell, QObject* parent = nullptr);

    // The colours, for the tests that look at what was drawn.
    static const QColor Selected;
    static const QColor CurrentRing;
    static const QColor CurrentRingSelected;
    // Pixels between a find's highlight and its cell's edge; twice this between two finds.
    static constexpr int Gap = 3;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QSize cell_;
};
