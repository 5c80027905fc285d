// Thorough mode through the main window: a Find on a real volume of deleted camera photos lists
// them under their original names, and Restore and Preview write exactly their bytes.
#pragma once

#include <QObject>

#include <memory>
#include <string>

#include "shell/Unit1.h"

class ThoroughTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void findListsOriginalNamesAndRestoresTheirBytes();
    void previewWritesTheFindsBytes();
    void findsOfOneNameStayApart();
    void gaugeRunsOverTheWholeWalk();

private:
    std::unique_ptr<TForm1> form_;
};
