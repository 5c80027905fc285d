/*
 * Each call goes through the long-lived Form4a or Form4b when one exists, otherwise through a form
 * owned by onlyNow and destroyed on return; exec blocks until the dialog closes.
 */
#include "shell/dialogs/MessageDialogs.h"

#include "settings/RegUnit.h"
#include "shell/dialogs/Unit4a.h"
#include "shell/dialogs/Unit4b.h"
#include "shell/dialogs/Unit4c.h"

#include <memory>

void ShowInformation(const QString& text)
{
    std::unique_ptr<TForm4a> onlyNow;
    TForm4a* form = Form4a;
    if (!form) {
        onlyNow = std::make_unique<TForm4a>();
        form = onlyNow.get();
    }
    form->InfoLabel->setText(text);
    form->CenterOnScreen();
    form->exec();
}

QString AskConfirmation(const QString& text)
{
    std::unique_ptr<TForm4b> onlyNow;
    TForm4b* form = Form4b;
    if (!form) {
        onlyNow = std::make_unique<TForm4b>();
        form = onlyNow.get();
    }
    form->InfoLabel->setText(text);
    form->CenterOnScreen();
    form->exec();
    // Answer is read before onlyNow goes out of scope, so a form made for this one question still
    // exists when its answer is returned.
    return form->Answer;
}

std::unique_ptr<TForm4b> CreateConfirmationDialog()
{
    return std::make_unique<TForm4b>();
}

bool ShowImportantNote(QWidget* parent)
{
    TForm4c note(parent);
    note.CenterOnScreen();
    note.exec();
    return note.TurnedOff;
}
