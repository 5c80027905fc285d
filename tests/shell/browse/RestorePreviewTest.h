// Restore and Preview on a real FAT16 photo volume found through the main window's Find, and the
// same-volume question on an NTFS volume mounted through ntfs-3g (as root only).
#pragma once

#include <QObject>

#include <memory>
#include <string>

#include "shell/Unit1.h"

class RestorePreviewTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void restoreWritesTheSelectedFindsOfEachKind();
    void stopEndsTheRestore_data();
    void stopEndsTheRestore();
    void selectionChangedDuringTheRestore_data();
    void selectionChangedDuringTheRestore();
    void restoreFolderMissingOrRefused();
    void previewWritesTheTopmostSelectedFind_data();
    void previewWritesTheTopmostSelectedFind();
    void previewOfARejectedFindOrAnUnwritableFile();
    void previewWithoutAViewerSaysSo();
    void sameVolumeFolderIsQuestioned();

private:
    void Fill(const char* kind);

    std::unique_ptr<TForm1> form_;
    std::string image_;
};
