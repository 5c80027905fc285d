/*
 * Builds the Information dialog: a title, a message label and a Close pair that closes it, and
 * registers itself in Form4a, where the first instance made stays until its own destructor clears
 * it.
 */
#include "shell/dialogs/Unit4a.h"

#include "shell/dialogs/MessageText.h"
#include "shell/skin/SkinLook.h"

TForm4a::TForm4a(QWidget* parent) : SkinnedWindow(InformationSkin(), parent)
{
    ActionLabel = MakeActionLabel(this, QPoint(12, 4));
    InfoLabel = MakeMessageLabel(this, QRect(20, 44, 284, 64));
    ActionLabel->setText(LanguageText("Messages", "Information", "Information"));
    setWindowTitle(ActionLabel->text());
    SetPairCaption("Button1", LanguageText("Buttons", "Close", "Close"));
    OnClick("Button1", [this] { Button1Click(); });
    if (!Form4a)
        Form4a = this;
}

TForm4a::~TForm4a()
{
    if (Form4a == this)
        Form4a = nullptr;
}

void TForm4a::Button1Click()
{
    close();
}
