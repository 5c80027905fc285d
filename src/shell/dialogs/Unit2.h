// The Options dialog: the folder restored files go into, chosen with the system's folder picker.
// Save stores it in RestoreFolder and the settings; Close forgets the choice.
#pragma once

#include "shell/skin/SkinnedWindow.h"

#include <QString>

class QLineEdit;

class TForm2 : public SkinnedWindow {
    Q_OBJECT

public:
    explicit TForm2(QWidget* parent = nullptr);

    QLabel* ActionLabel = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr; // the folder being edited; RestoreFolder changes only on Save

    void ShowForm();
    void Button1Click(); // browse
    void Button2Click(); // Save
    void Button3Click(); // Close

protected:
    void showEvent(QShowEvent* event) override;

private:
    void CreateForm();
};

// The folder the user picks in the system's folder picker, titled title and opened at start; start
// itself when the user cancels.
QString BrowseForFolder(QWidget* parent, const QString& title, const QString& start);
