// The Options dialog: the folder restored files go into, chosen with the system's folder picker,
// and whether Find searches thoroughly. Save stores both in memory and in the settings; Close
// forgets the choices.
#pragma once

#include "shell/skin/SkinnedWindow.h"

#include <QString>

class QCheckBox;
class QLineEdit;

class TForm2 : public SkinnedWindow {
    Q_OBJECT

public:
    explicit TForm2(QWidget* parent = nullptr);

    QLabel* ActionLabel = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr; // the folder being edited; RestoreFolder changes only on Save
    QCheckBox* Check1 = nullptr; // thorough search; ThoroughSearch changes only on Save
    QLabel* Label2 = nullptr;    // what thorough search does, under its box

    void ShowForm();
    void Button1Click(); // browse
    void Button2Click(); // Save
    void Button3Click(); // Close

protected:
    void showEvent(QShowEvent* event) override;

private:
    void CreateForm();
};

// The folder the user picks in the system's folder picker, titled title and opened at
// ChooserStartFolder(start); start itself when the user cancels.
QString BrowseForFolder(QWidget* parent, const QString& title, const QString& start);

// Where the picker opens for folder: the folder itself, else the nearest of its parents that
// exists, else the home folder. Never the working directory: an empty or relative path has no
// place of its own.
QString ChooserStartFolder(const QString& folder);
