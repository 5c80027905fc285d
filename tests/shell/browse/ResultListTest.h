// The result list on a synthetic found list: the fill with its thumbnails and busy state, Stop,
// the selection by mouse, keyboard and the two links, and the refusals.
#pragma once

#include <QObject>

#include <memory>

#include "shell/Unit1.h"

class ResultListTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void fillShowsEveryFindWithItsThumbnail();
    void selectionByMouseKeyboardAndLinks();
    void viewAllOfAKindWithoutFindsEmptiesTheList();
    void kindTabsShowTheirKindAsTheLinksDo();
    void selectedFindsAreDrawnApart();
    void refusedWhileAnOperationRuns();
    void stopDuringAFillKeepsWhatWasAdded();

private:
    // Gives the window `keys` finds per kind in FoundList and `thumbnails` thumbnails of JPEGs.
    void GiveFinds(int keys, int thumbnails, bool withPng = false);

    std::unique_ptr<TForm1> form_;
};
