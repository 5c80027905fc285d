// A label that acts on a click, for the window's text links (">>>", "Select all", the companion
// link). Disabled, it takes no clicks, as any disabled control.
#pragma once

#include <QLabel>

#include <functional>

class LinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit LinkLabel(QWidget* parent = nullptr);

    void OnClick(std::function<void()> handler) { onClick_ = std::move(handler); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> onClick_;
    bool pressed_ = false;
};
