// The main window's Options and About buttons: each opens its dialog over the window, made for
// this one use, and refuses while a scan, a list fill or a restore runs.
#include "shell/Unit1.h"

#include "shell/dialogs/Unit2.h"
#include "shell/dialogs/Unit3a.h"

void TForm1::TopButton1Click()
{
    if (::OperationRunning)
        return;
    TForm2 options(this);
    options.CenterOver(this);
    options.exec();
}

void TForm1::TopButton3Click()
{
    if (::OperationRunning)
        return;
    TForm3a about(this);
    about.CenterOver(this);
    about.exec();
}
