// The "Important!" note shown before a restore, with the check box that turns it off for good.
// Made anew for each showing.
#pragma once

#include "shell/skin/SkinnedWindow.h"

#include <QCheckBox>

class TForm4c : public SkinnedWindow {
    Q_OBJECT

public:
    explicit TForm4c(QWidget* parent = nullptr);

    QLabel* ActionLabel = nullptr;
    QLabel* InfoLabel = nullptr;
    QCheckBox* Check1 = nullptr;
    QLabel* CheckLabel = nullptr;
    bool TurnedOff = false; // Continue pressed with the box checked

    void CheckLabelClick();
    void Button1Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Left of Check1 for a language: Spanish and Portuguese texts need the box moved.
int NoteCheckLeft(int languageNumber);
