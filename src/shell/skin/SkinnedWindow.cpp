#include "shell/skin/SkinnedWindow.h"

#include "shell/skin/SkinLook.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include <stdexcept>

namespace {

// A picture of the skin. It paints from a QIcon, which holds the @2x drawing beside the 1x one:
// a dense screen gets the picture drawn for it (a 1.5 screen that one smoothly scaled down)
// instead of the small one blown up. The label itself keeps the 1x picture, which sets its size.
// Qt greys out a disabled label's picture to a flat light grey that shouts on a dark skin; a
// disabled button should rather fade into the skin beneath it.
class SkinPicture : public QLabel {
public:
    SkinPicture(QWidget* parent, const QString& path) : QLabel(parent), picture_(path) { setPixmap(QPixmap(path)); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        if (!isEnabled())
            painter.setOpacity(0.4);
        const QSize size = pixmap().deviceIndependentSize().toSize();
        painter.drawPixmap(QRect(QPoint(0, 0), size), picture_.pixmap(size, devicePixelRatioF()));
    }

private:
    QIcon picture_;
};

QLabel* PictureLabel(QWidget* parent, const QString& name, const QRect& geometry, const QString& picture)
{
    auto* label = new SkinPicture(parent, picture);
    label->setObjectName(name);
    label->setGeometry(geometry);
    label->setMouseTracking(true);
    return label;
}

} // namespace

SkinnedWindow::SkinnedWindow(WindowSkin layout, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), layout_(std::move(layout))
{
    setObjectName(QString::fromStdString(layout_.Name));
    setWindowIcon(QIcon(QStringLiteral(":/skin/icons/quillory-48.png")));
    setFixedSize(layout_.ClientSize);
    setMouseTracking(true);

    const QSize background = QPixmap(layout_.Background).size();
    WndImage = PictureLabel(this, QStringLiteral("WndImage"), QRect(QPoint(0, 0), background), layout_.Background);
    WndImage->installEventFilter(this);
    if (layout_.RoundedOutline) // the outline comes from the artwork's size, before any text is set
        setMask(RoundedWindowRegion(background));

    pairs_.reserve(layout_.Pairs.size());
    for (const PairLayout& pairLayout : layout_.Pairs) {
        ButtonPair pair;
        pair.Layout = pairLayout;
        const QString name = QString::fromStdString(pairLayout.Name);
        pair.A = PictureLabel(this, name + "A", pairLayout.Geometry, pairLayout.PictureA);
        pair.B = PictureLabel(this, name + "B", pairLayout.Geometry, pairLayout.PictureB);
        pair.B->hide();
        if (pairLayout.HasLabel) {
            // Dialog captions are 11 pixels; the main window's large buttons carry a larger one.
            const int captionSize = pairLayout.Geometry.height() >= 60 ? 13 : 11;
            pair.Label = MakeSkinLabel(this, pairLayout.Geometry, SkinFont(SkinFace::Verdana, captionSize, true),
                                       SkinTitleWhite, Qt::AlignCenter);
            pair.Label->setObjectName(name + "Label");
            pair.Label->setMouseTracking(true);
        }
        for (QLabel* widget : {pair.A, pair.B, pair.Label}) {
            if (!widget)
                continue;
            widget->setCursor(Qt::PointingHandCursor);
            widget->installEventFilter(this);
        }
        pairs_.push_back(std::move(pair));
    }
}

SkinnedWindow::~SkinnedWindow()
{
    if (loop_)
        loop_->quit();
}

ButtonPair& SkinnedWindow::Pair(std::string_view name)
{
    for (ButtonPair& pair : pairs_)
        if (pair.Layout.Name == name)
            return pair;
    throw std::out_of_range("no button pair " + std::string(name) + " on " + layout_.Name);
}

void SkinnedWindow::OnClick(std::string_view pairName, std::function<void()> handler)
{
    Pair(pairName).Click = std::move(handler);
}

void SkinnedWindow::SetPairEnabled(std::string_view name, bool enabled)
{
    ButtonPair& pair = Pair(name);
    for (QLabel* widget : {pair.A, pair.B, pair.Label})
        if (widget)
            widget->setEnabled(enabled);
}

void SkinnedWindow::SetPairCaption(std::string_view name, const QString& caption)
{
    ButtonPair& pair = Pair(name);
    if (pair.Label)
        pair.Label->setText(caption);
}

void SkinnedWindow::SetPairHint(std::string_view name, const QString& hint)
{
    ButtonPair& pair = Pair(name);
    for (QLabel* widget : {pair.A, pair.B, pair.Label})
        if (widget)
            widget->setToolTip(hint);
}

HoverState SkinnedWindow::Lit() const
{
    HoverState lit;
    lit.reserve(pairs_.size());
    for (const ButtonPair& pair : pairs_)
        lit.push_back(!pair.B->isHidden());
    return lit;
}

void SkinnedWindow::ApplyHover(const HoverState& next)
{
    // Restore first, in restore order, showing A before hiding B so that nothing flickers.
    for (std::size_t i = 0; i < pairs_.size(); ++i) {
        if (!next[i] && pairs_[i].A->isHidden()) {
            pairs_[i].A->show();
            pairs_[i].B->hide();
        }
    }
    for (std::size_t i = 0; i < pairs_.size(); ++i) {
        if (next[i] && pairs_[i].B->isHidden()) {
            pairs_[i].B->show();
            pairs_[i].A->hide();
        }
    }
}

void SkinnedWindow::PairMouseMove(std::string_view name)
{
    for (std::size_t i = 0; i < pairs_.size(); ++i) {
        if (pairs_[i].Layout.Name == name) {
            ApplyHover(HoverOverPair(Lit(), i, pairs_[i].A->isEnabled()));
            return;
        }
    }
}

void SkinnedWindow::WndImageMouseMove()
{
    ApplyHover(HoverOverSkin(Lit()));
}

ButtonPair* SkinnedWindow::PairOf(QObject* widget)
{
    for (ButtonPair& pair : pairs_)
        if (widget == pair.A || widget == pair.B || (pair.Label && widget == pair.Label))
            return &pair;
    return nullptr;
}

bool SkinnedWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == WndImage) {
        if (event->type() == QEvent::MouseMove && !manualDrag_)
            WndImageMouseMove();
        return false; // presses go on to the window: the drag strip
    }
    ButtonPair* pair = PairOf(watched);
    if (!pair)
        return QWidget::eventFilter(watched, event);
    // Disabled widgets still pass through event filters; they must stay dark and deaf.
    if (!static_cast<QWidget*>(watched)->isEnabled())
        return false;
    switch (event->type()) {
    case QEvent::MouseMove:
        PairMouseMove(pair->Layout.Name);
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            pressedOn_ = watched;
        return true;
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const bool wasPressed = pressedOn_ == watched && mouse->button() == Qt::LeftButton;
        pressedOn_ = nullptr;
        const QPoint inWindow = static_cast<QWidget*>(watched)->mapTo(this, mouse->position().toPoint());
        if (wasPressed && pair->Layout.Geometry.contains(inWindow) && pair->Click) {
            const std::function<void()> click = pair->Click; // the handler may replace itself
            click();
        }
        return true;
    }
    default:
        return false;
    }
}

void SkinnedWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !InDragStrip(layout_, event->position().toPoint())) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    if (windowHandle() && windowHandle()->startSystemMove())
        return;
    // No system move loop to hand over to: follow the pointer ourselves.
    manualDrag_ = true;
    dragOffset_ = event->globalPosition().toPoint() - pos();
    grabMouse();
}

void SkinnedWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (manualDrag_) {
        move(event->globalPosition().toPoint() - dragOffset_);
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void SkinnedWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (manualDrag_ && event->button() == Qt::LeftButton) {
        manualDrag_ = false;
        releaseMouse();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void SkinnedWindow::CenterOnScreen()
{
    QScreen* target = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!target)
        return;
    const QRect area = target->availableGeometry();
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
}

void SkinnedWindow::CenterOver(QWidget* other)
{
    if (!other) {
        CenterOnScreen();
        return;
    }
    const QRect over = other->window()->geometry();
    move(over.x() + (over.width() - width()) / 2, over.y() + (over.height() - height()) / 2);
}

void SkinnedWindow::exec()
{
    QEventLoop loop;
    loop_ = &loop;
    QPointer<SkinnedWindow> self(this);
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
    loop.exec(QEventLoop::DialogExec);
    if (!self) // deleted while it was shown
        return;
    loop_ = nullptr;
    hide();
}

void SkinnedWindow::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted() && loop_)
        loop_->quit();
}

void SkinnedWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (manualDrag_) {
        manualDrag_ = false;
        releaseMouse();
    }
    if (loop_ && !event->spontaneous()) // hidden by the program, not by the desktop
        loop_->quit();
}

void SkinnedWindow::keyPressEvent(QKeyEvent* event)
{
    // The buttons take no focus; Escape is the keyboard's way out of a modal window.
    if (loop_ && event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
