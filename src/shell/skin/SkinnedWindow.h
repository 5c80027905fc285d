// The borderless skinned window every form of the program is built on: background picture,
// rounded outline, drag strip and hover button pairs, all driven by one WindowSkin.
#pragma once

#include "shell/skin/WindowSkin.h"

#include <QLabel>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

class QEventLoop;

// The widgets of one skinned button. Label is null on pairs without a caption.
struct ButtonPair {
    PairLayout Layout;
    QLabel* A = nullptr;
    QLabel* B = nullptr;
    QLabel* Label = nullptr;
    std::function<void()> Click;
};

class SkinnedWindow : public QWidget {
    Q_OBJECT

public:
    // Builds WndImage, applies the outline when the layout asks for one, then the pairs in restore
    // order (A visible, B hidden, caption on top). Texts are the subclass's business.
    explicit SkinnedWindow(WindowSkin layout, QWidget* parent = nullptr);
    ~SkinnedWindow() override;

    const WindowSkin& Layout() const { return layout_; }
    QLabel* WndImage = nullptr;

    // Throws std::out_of_range for a name the layout does not have: a programming error.
    ButtonPair& Pair(std::string_view name);
    std::vector<ButtonPair>& Pairs() { return pairs_; }

    // The handler runs when a press on A, B or the caption is released inside the pair. It may
    // open a modal dialog; it must not delete this window directly (use deleteLater).
    void OnClick(std::string_view pairName, std::function<void()> handler);
    void SetPairEnabled(std::string_view name, bool enabled);
    void SetPairCaption(std::string_view name, const QString& caption);
    void SetPairHint(std::string_view name, const QString& hint); // tooltip on A, B and caption

    // The hover rules, as the mouse-move handlers run them.
    void PairMouseMove(std::string_view name);
    void WndImageMouseMove();
    HoverState Lit() const;

    // Position from the screen's available geometry, so it works without a window manager.
    void CenterOnScreen();
    void CenterOver(QWidget* other);

    // Shows the window application-modal and returns when it has been closed or hidden. Escape
    // closes it, as the system's close command would.
    void exec();
    bool IsModalRunning() const { return loop_ != nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    ButtonPair* PairOf(QObject* widget);
    void ApplyHover(const HoverState& next);

    WindowSkin layout_;
    std::vector<ButtonPair> pairs_;
    QPointer<QObject> pressedOn_;
    bool manualDrag_ = false;   // no system move loop (X11 without a window manager)
    QPoint dragOffset_;
    QEventLoop* loop_ = nullptr;
};
