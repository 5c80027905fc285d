/*
 * Builds the note window with a message, a check box with clickable text, and a bold Continue
 * pair. Texts are set first so CheckLabel can be sized, then the box is moved for the language and
 * the text is placed after it. Clicking the text toggles the box through the event filter.
 * Continue stores the choice only when the box is checked, then closes.
 */
#include "shell/dialogs/Unit4c.h"

#include "settings/RegUnit.h"
#include "shell/dialogs/MessageText.h"
#include "shell/skin/SkinLook.h"

#include <QMouseEvent>

// Language 4 gives 110, 6 gives 70, and every other number, including unknown ones, gives 80.
int NoteCheckLeft(int languageNumber)
{
    switch (languageNumber) {
    case 4: return 110;
    case 6: return 70;
    default: return 80;
    }
}

TForm4c::TForm4c(QWidget* parent) : SkinnedWindow(NoteSkin(), parent)
{
    ActionLabel = MakeActionLabel(this, QPoint(12, 6));
    InfoLabel = MakeMessageLabel(this, QRect(20, 44, 284, 100));
    Check1 = new QCheckBox(this);
    Check1->setObjectName(QStringLiteral("Check1"));
    Check1->setGeometry(80, 166, 17, 17);
    Check1->setCursor(Qt::PointingHandCursor);
    Check1->setStyleSheet(SkinControlStyle());
    CheckLabel = MakeSkinLabel(this, QRect(104, 168, 10, 14), SkinFont(SkinFace::Arial, 11), SkinTextBlue);
    CheckLabel->setObjectName(QStringLiteral("CheckLabel"));
    CheckLabel->setCursor(Qt::PointingHandCursor);
    CheckLabel->installEventFilter(this);
    if (ButtonPair& pair = Pair("Button1"); pair.Label)
        pair.Label->setFont(SkinFont(SkinFace::Arial, 11, true));

    ActionLabel->setText(LanguageText("Warnings", "Important", "Important!"));
    InfoLabel->setText(LanguageText(
        "Warnings", "Message3",
        "Some files may be damaged or rewritten. Their restoration may be impossible for technical reasons. "
        "There is no 100 percent guarantee for the restoration of data. Thank you for your understanding!"));
    CheckLabel->setText(LanguageText("Warnings", "Message4", "Do not show this window again"));
    CheckLabel->adjustSize();
    SetPairCaption("Button1", LanguageText("Buttons", "Continue", "Continue"));
    setWindowTitle(ActionLabel->text());

    Check1->move(NoteCheckLeft(LanguageNumber), Check1->y());
    // Eight pixels after the box, which is 17 wide: with the default left of 80 the text starts at
    // 105.
    CheckLabel->move(Check1->x() + Check1->width() + 8, CheckLabel->y());
    OnClick("Button1", [this] { Button1Click(); });
}

bool TForm4c::eventFilter(QObject* watched, QEvent* event)
{
    // Presses and releases on the text are both swallowed, so they never reach the window's drag
    // handling; the box toggles only on a left release still inside the label.
    if (watched == CheckLabel && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && CheckLabel->rect().contains(mouse->position().toPoint()))
            CheckLabelClick();
        return true;
    }
    if (watched == CheckLabel && event->type() == QEvent::MouseButtonPress)
        return true; // a click on the text toggles the box, it does not drag
    return SkinnedWindow::eventFilter(watched, event);
}

void TForm4c::CheckLabelClick()
{
    Check1->toggle();
}

void TForm4c::Button1Click()
{
    // An unchecked box changes nothing; a checked one clears ShowNote, sets TurnedOff and writes
    // false under "ShowNote" in the settings key.
    if (Check1->isChecked()) {
        ShowNote = false;
        TurnedOff = true;
        WriteRegBool(HKEY_CURRENT_USER, SettingsKeyPath, "ShowNote", false);
    }
    close();
}
