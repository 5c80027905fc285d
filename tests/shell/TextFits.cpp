#include "TextFits.h"

#include "shell/skin/SkinnedWindow.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>

namespace {

// A caption drawn up to the very edge of its button reads as cut off.
constexpr int CaptionRim = 4;
// Two texts on one line closer than this read as one ("Summary0").
constexpr int WordGap = 6;

QString Describe(const QWidget& window, const QWidget& control, const QString& text, QSize needed, QSize room)
{
    return QStringLiteral("%1/%2 \"%3\": needs %4x%5, has %6x%7")
        .arg(window.objectName(), control.objectName(), text)
        .arg(needed.width())
        .arg(needed.height())
        .arg(room.width())
        .arg(room.height());
}

bool IsPairCaption(const QWidget& window, const QLabel* label)
{
    auto* skinned = qobject_cast<const SkinnedWindow*>(&window);
    if (!skinned)
        return false;
    for (const ButtonPair& pair : const_cast<SkinnedWindow*>(skinned)->Pairs())
        if (pair.Label == label)
            return true;
    return false;
}

// The rectangle a label draws its text in, in its own coordinates.
QRect TextRoom(const QWidget& window, const QLabel& label)
{
    QRect room = label.contentsRect().adjusted(label.margin(), label.margin(), -label.margin(), -label.margin());
    if (IsPairCaption(window, &label))
        room.adjust(CaptionRim, 0, -CaptionRim, 0);
    return room;
}

} // namespace

QStringList TextsThatDoNotFit(const QWidget& window)
{
    QStringList misfits;
    const QRect inside = window.rect();
    // Where each text is drawn, in window coordinates.
    QList<std::pair<const QLabel*, QRect>> drawn;
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        const QString text = label->text();
        if (text.isEmpty() || label->isHidden())
            continue;
        const QRect room = TextRoom(window, *label);
        const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
        const QRect extent = QFontMetrics(label->font()).boundingRect(room, flags, text);
        if (extent.width() > room.width() || extent.height() > room.height())
            misfits << Describe(window, *label, text, extent.size(), room.size());
        else if (!inside.contains(QRect(label->mapTo(&window, QPoint(0, 0)), label->size())))
            misfits << Describe(window, *label, text, label->size(), inside.size()) + QStringLiteral(" (outside the window)");
        drawn.append({label, extent.translated(label->mapTo(&window, QPoint(0, 0)))});
    }
    for (qsizetype i = 0; i < drawn.size(); ++i) {
        for (qsizetype j = i + 1; j < drawn.size(); ++j) {
            const auto& [a, aText] = drawn[i];
            const auto& [b, bText] = drawn[j];
            if (aText.adjusted(-WordGap, 0, WordGap, 0).intersects(bText))
                misfits << QStringLiteral("%1/%2 \"%3\" runs into %4 \"%5\"")
                               .arg(window.objectName(), a->objectName(), a->text(), b->objectName(), b->text());
        }
    }
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        if (button->text().isEmpty())
            continue;
        // The size hint holds the indicator, the gap and the text on one line.
        const QSize needed = button->sizeHint();
        if (needed.width() > button->width() || needed.height() > button->height())
            misfits << Describe(window, *button, button->text(), needed, button->size());
    }
    return misfits;
}
