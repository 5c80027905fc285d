/*
 * Builds the Confirmation dialog with Yes and No pairs and registers the first instance in Form4b.
 * Each show made by the program resets Answer to "No", so only pressing Yes changes it; No, Escape
 * or any other close leaves "No".
 */
#include "shell/dialogs/Unit4b.h"

#include "shell/dialogs/MessageText.h"
#include "shell/skin/SkinLook.h"

#include <QShowEvent>

TForm4b::TForm4b(QWidget* parent) : SkinnedWindow(ConfirmationSkin(), parent)
{
    ActionLabel = MakeActionLabel(this, QPoint(12, 4));
    InfoLabel = MakeMessageLabel(this, QRect(20, 44, 284, 64));
    ActionLabel->setText(LanguageText("Messages", "Confirmation", "Confirmation"));
    setWindowTitle(ActionLabel->text());
    SetPairCaption("Button1", LanguageText("Buttons", "Yes", "Yes"));
    SetPairCaption("Button2", LanguageText("Buttons", "No", "No"));
    OnClick("Button1", [this] { Button1Click(); });
    OnClick("Button2", [this] { Button2Click(); });
    if (!Form4b)
        Form4b = this;
}

TForm4b::~TForm4b()
{
    if (Form4b == this)
        Form4b = nullptr;
}

void TForm4b::showEvent(QShowEvent* event)
{
    SkinnedWindow::showEvent(event);
    // Spontaneous shows, such as the desktop restoring the window, keep the previous answer.
    if (!event->spontaneous())
        ShowForm();
}

void TForm4b::ShowForm()
{
    Answer = QStringLiteral("No");
}

void TForm4b::Button1Click()
{
    // Set before close, which may end the exec loop and let the caller read Answer.
    Answer = QStringLiteral("Yes");
    close();
}

void TForm4b::Button2Click()
{
    close();
}
