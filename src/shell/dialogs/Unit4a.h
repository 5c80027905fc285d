// The Information dialog: one message and a Close button. One instance per run, made by the
// main window, through which ShowInformation reports everything.
#pragma once

#include "shell/skin/SkinnedWindow.h"

class TForm4a : public SkinnedWindow {
    Q_OBJECT

public:
    explicit TForm4a(QWidget* parent = nullptr);
    ~TForm4a() override;

    QLabel* ActionLabel = nullptr;
    QLabel* InfoLabel = nullptr;

    void Button1Click();
};

// The instance in use, or null before the main window made it and after it has gone.
inline TForm4a* Form4a = nullptr;
