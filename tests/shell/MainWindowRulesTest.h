// The main window's pure decisions, tested with numbers and texts.
#pragma once

#include <QObject>

class MainWindowRulesTest : public QObject {
    Q_OBJECT

private slots:
    void findClick();
    void driveSelection();
    void restoreMessage();
    void pumpThrottle();
};
