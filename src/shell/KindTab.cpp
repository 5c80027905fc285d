#include "shell/KindTab.h"

#include <QPainter>

namespace {

// A disabled tab keeps its colours, only fainter: the style's grey version is lost on the dark skin.
constexpr double DisabledOpacity = 0.4;

} // namespace

KindTab::KindTab(const QString& unlitPicture, const QString& litPicture, QWidget* parent)
    : LinkLabel(parent), unlitPicture_(unlitPicture), litPicture_(litPicture)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void KindTab::SetLit(bool lit)
{
    if (lit_ == lit)
        return;
    lit_ = lit;
    update();
}

void KindTab::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!isEnabled())
        painter.setOpacity(DisabledOpacity);
    const QIcon& picture = lit_ ? litPicture_ : unlitPicture_;
    painter.drawPixmap(rect(), picture.pixmap(size(), devicePixelRatioF()));
}
