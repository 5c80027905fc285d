// What a click on the Find button means: a stop request while a scan or a list fill runs, a new
// Find while the window is idle.
#pragma once

#include <QStringView>

enum class FindClick { StopRequest, Find, Ignored };

// buttonCaption is the Find button's caption; stopText the "Buttons"/"Stop" text read now. A
// running operation whose button does not read Stop (a restore) ignores the click: a Find nested
// in it would reload the volume's layout under the scan or restore that is using it.
inline FindClick ClassifyFindClick(bool operationRunning, QStringView buttonCaption, QStringView stopText)
{
    if (!operationRunning)
        return FindClick::Find;
    return buttonCaption == stopText ? FindClick::StopRequest : FindClick::Ignored;
}
