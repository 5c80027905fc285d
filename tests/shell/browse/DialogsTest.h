// Options and About, opened from the main window's title strip as a user opens them.
#pragma once

#include <QObject>

#include <memory>

#include "shell/Unit1.h"

class DialogsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void optionsCloseAndCancelKeepTheFolder();
    void optionsSaveStoresTheFolderAcrossARestart();
    void optionsThoroughSearchIsSavedAndReloaded();
    void optionsExplainsThoroughSearch();
    void chooserStartFolder_data();
    void chooserStartFolder();
    void optionsAndAboutRefuseWhileAnOperationRuns();
    void aboutShowsVersionTextsAndOpensTheLinks();
    void aboutTexts_data();
    void aboutTexts();

private:
    std::unique_ptr<TForm1> form_;
};
