// The Confirmation dialog: one question, Yes and No. It lives as long as the application; the
// choice is left in Answer as the English word "Yes" or "No", whatever the language.
#pragma once

#include "shell/skin/SkinnedWindow.h"

class TForm4b : public SkinnedWindow {
    Q_OBJECT

public:
    explicit TForm4b(QWidget* parent = nullptr);
    ~TForm4b() override;

    QLabel* ActionLabel = nullptr;
    QLabel* InfoLabel = nullptr;
    QString Answer = QStringLiteral("No");

    void ShowForm();
    void Button1Click();
    void Button2Click();

protected:
    void showEvent(QShowEvent* event) override;
};

// The instance main() made at start-up, or null.
inline TForm4b* Form4b = nullptr;
