// The main window. For now a plain window that names the program; the drive list, the scan
// controls and the result list arrive with the main-window work.
#pragma once

#include <QWidget>

class TForm1 : public QWidget {
public:
    explicit TForm1(QWidget* parent = nullptr);
};
