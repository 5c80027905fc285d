/*
 * The Options dialog and its folder helpers. The constructor lays out the prompt, the read-only
 * folder box, the thorough-search box and its hint. CreateForm then puts in the language texts,
 * and the three buttons get their handlers. Each show made by the program reloads both controls
 * from RestoreFolder and ThoroughSearch, so edits left by Close are dropped; Save copies them back
 * and writes them to the settings. Browsing goes through BrowseForFolder, which opens the picker
 * at the nearest existing folder that ChooserStartFolder finds.
 */
#include "shell/dialogs/Unit2.h"

#include "settings/RegUnit.h"
#include "shell/dialogs/MessageText.h"
#include "shell/skin/SkinLook.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QShowEvent>

QString BrowseForFolder(QWidget* parent, const QString& title, const QString& start)
{
    const QString chosen = QFileDialog::getExistingDirectory(parent, title, ChooserStartFolder(start));
    // getExistingDirectory gives an empty string on cancel; returning start instead keeps the
    // box's folder as it was.
    return chosen.isEmpty() ? start : chosen;
}

QString ChooserStartFolder(const QString& folder)
{
    if (QDir::isAbsolutePath(folder)) {
        // Climbs one parent per step: for /media/usb/Restored with only /media existing, it tries
        // /media/usb/Restored, then /media/usb, then returns /media.
        for (QString at = QDir::cleanPath(folder);; at = QFileInfo(at).path()) {
            if (QFileInfo(at).isDir())
                return at;
            // The parent of a root is the root again, so without this stop a root that is not a
            // directory would loop forever.
            if (QDir(at).isRoot())
                break;
        }
    }
    return QDir::homePath();
}

TForm2::TForm2(QWidget* parent) : SkinnedWindow(OptionsSkin(), parent)
{
    ActionLabel = MakeActionLabel(this, QPoint(12, 4));
    // Aligned to the bottom of its 46 to 78 box, a one-line prompt sits right above Edit1, which
    // starts at 88.
    Label1 = MakeSkinLabel(this, QRect(16, 46, 286, 32), SkinFont(SkinFace::Arial, 12), SkinTextBlue,
                           Qt::AlignLeft | Qt::AlignBottom);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(16, 88, 251, 22);
    Edit1->setFont(SkinFont(SkinFace::Arial, 11));
    // Only the picker changes the folder; disabled, the box takes neither typing nor focus, and
    // the style keeps the path as readable as in an enabled box.
    Edit1->setReadOnly(true);
    Edit1->setEnabled(false);
    Edit1->setStyleSheet(QStringLiteral(
        "QLineEdit { background: #0b1f3a; color: #e6f1ff; border: 1px solid #3f6ea8; border-radius: 2px;"
        " padding: 0 3px; }"));

    // Beneath the folder, in the prompt's colour; a click on its text toggles it too. The line
    // under it starts where the box's text starts.
    Check1 = new QCheckBox(this);
    Check1->setObjectName(QStringLiteral("Check1"));
    Check1->setGeometry(16, 122, 286, 18);
    Check1->setFont(SkinFont(SkinFace::Arial, 12));
    Check1->setCursor(Qt::PointingHandCursor);
    Check1->setStyleSheet(SkinControlStyle() + QStringLiteral("QCheckBox { color: #9ECDFF; spacing: 8px; }"));
    Label2 = MakeSkinLabel(this, QRect(41, 142, 261, 28), SkinFont(SkinFace::Arial, 11), SkinHintBlue,
                           Qt::AlignLeft | Qt::AlignTop);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setWordWrap(true);

    // Runs only after every control above exists, since it sets their texts.
    CreateForm();
    OnClick("Button1", [this] { Button1Click(); });
    OnClick("Button2", [this] { Button2Click(); });
    OnClick("Button3", [this] { Button3Click(); });
}

void TForm2::CreateForm()
{
    ActionLabel->setText(LanguageText("Buttons", "Options", "Options"));
    Label1->setText(LanguageText("Options", "SelectFolder", "Select folder to save restored files"));
    Check1->setText(LanguageText("Options", "Thorough", "Thorough search"));
    Label2->setText(LanguageText("Options", "ThoroughNote", "Slower: finds camera photos, whole pictures and original names"));
    // As rich text the hint wraps instead of running across the screen in one line.
    Check1->setToolTip(QStringLiteral("<p>")
                       + LanguageText("Options", "ThoroughHint",
                                      "Slower: also finds camera photos, follows every picture to its end and keeps "
                                      "the names the file system still holds")
                             .toHtmlEscaped()
                       + QStringLiteral("</p>"));
    SetPairCaption("Button2", LanguageText("Buttons", "Save", "Save"));
    SetPairCaption("Button3", LanguageText("Buttons", "Close", "Close"));
    // The French word for Save does not fit the button at the design size.
    if (LanguageNumber == 3) {
        QLabel* caption = Pair("Button2").Label;
        QFont font = caption->font();
        font.setPointSize(7);
        caption->setFont(font);
    }
}

void TForm2::showEvent(QShowEvent* event)
{
    SkinnedWindow::showEvent(event);
    // A spontaneous show comes from the window system, such as un-minimizing; skipping it keeps
    // the edits that have not been saved yet.
    if (!event->spontaneous())
        ShowForm();
}

void TForm2::ShowForm()
{
    Edit1->setText(QString::fromStdString(RestoreFolder));
    Check1->setChecked(ThoroughSearch);
}

void TForm2::Button1Click()
{
    // Opening at the box's text means a second browse starts at the folder just picked.
    Edit1->setText(BrowseForFolder(this, Label1->text(), Edit1->text()));
}

void TForm2::Button2Click()
{
    RestoreFolder = Edit1->text().toStdString();
    WriteRegString(HKEY_CURRENT_USER, SettingsKeyPath, "SaveDir", RestoreFolder);
    ThoroughSearch = Check1->isChecked();
    WriteRegBool(HKEY_CURRENT_USER, SettingsKeyPath, "ThoroughSearch", ThoroughSearch);
    close();
}

void TForm2::Button3Click()
{
    // Nothing is stored here; the next show reloads the saved values.
    close();
}
