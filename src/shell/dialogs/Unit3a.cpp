/*
 * Builds the About dialog on the About skin: a title, a notice line centred where the design put
 * it, a version line and four underlined links in two columns, plus a Close pair. The constructor
 * creates the widgets at fixed positions, CreateForm fills in the texts and fits each label to
 * them, and only then are the click handlers attached. Each link opens its address in the
 * desktop's browser, and Close only closes the window.
 */
#include "shell/dialogs/Unit3a.h"

#include "shell/LinkLabel.h"
#include "shell/Links.h"
#include "shell/dialogs/MessageText.h"
#include "shell/skin/SkinLook.h"

#include <QDesktopServices>
#include <QUrl>

namespace {

constexpr char MakerNotice[] = "\u00A9 Brennwick Software. All rights reserved.";

// The links stay in two columns either side of the gap from x 213 to 222 whatever their words.
constexpr int RightColumnEdge = 213;
constexpr int LeftColumnEdge = 222;

// Makes an underlined yellow link at height top; x is left at 0 because the aligning helpers place
// it across once its text is known.
LinkLabel* AboutLink(QWidget* parent, const char* name, int top)
{
    auto* link = new LinkLabel(parent);
    link->setObjectName(QString::fromLatin1(name));
    QFont font = SkinFont(SkinFace::Arial, 11);
    font.setUnderline(true);
    link->setFont(font);
    link->setAttribute(Qt::WA_TranslucentBackground);
    link->setCursor(Qt::PointingHandCursor);
    QPalette palette = link->palette();
    palette.setColor(QPalette::WindowText, SkinLinkYellow);
    link->setPalette(palette);
    link->move(0, top);
    return link;
}

// Sizes the label to its text, then moves it so its right side ends at rightEdge while keeping its
// height: 50 pixels of text at edge 213 gives x 163.
void SetRightAligned(QLabel* label, const QString& text, int rightEdge)
{
    label->setText(text);
    label->adjustSize();
    label->move(rightEdge - label->width(), label->y());
}

void SetLeftAligned(QLabel* label, const QString& text, int leftEdge)
{
    label->setText(text);
    label->adjustSize();
    label->move(leftEdge, label->y());
}

void OpenAddress(const char* address)
{
    // The browser runs on its own; whether one was found is not the dialog's concern.
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(address)));
}

} // namespace

TForm3a::TForm3a(QWidget* parent) : SkinnedWindow(AboutSkin(), parent)
{
    ActionLabel = MakeActionLabel(this, QPoint(10, 5));
    ProduceLabel = MakeSkinLabel(this, QRect(89, 32, 228, 15), SkinFont(SkinFace::Arial, 12), SkinTextBlue,
                                 Qt::AlignCenter);
    ProduceLabel->setObjectName(QStringLiteral("ProduceLabel"));
    VersionLabel = MakeSkinLabel(this, QRect(124, 52, 145, 15), SkinFont(SkinFace::Arial, 12), SkinTextBlue,
                                 Qt::AlignCenter);
    VersionLabel->setObjectName(QStringLiteral("VersionLabel"));
    // Label1 and Label3 share the row at 140, Label2 and Label4 the row at 160; Label1 and Label2
    // end at the gap, Label3 and Label4 start after it.
    Label1 = AboutLink(this, "Label1", 140);
    Label2 = AboutLink(this, "Label2", 160);
    Label3 = AboutLink(this, "Label3", 140);
    Label4 = AboutLink(this, "Label4", 160);

    // Texts are set only after every label exists, since CreateForm measures and moves them;
    // OnClick throws std::out_of_range if the skin has no Button1 pair.
    CreateForm();
    Label1->OnClick([this] { Label1Click(); });
    Label2->OnClick([this] { Label2Click(); });
    Label3->OnClick([this] { Label3Click(); });
    Label4->OnClick([this] { Label4Click(); });
    OnClick("Button1", [this] { Button1Click(); });
}

void TForm3a::CreateForm()
{
    ActionLabel->setText(QStringLiteral("Quillory"));
    // Sized to its text and kept centred where the design put it.
    const int noticeCentre = ProduceLabel->geometry().center().x();
    ProduceLabel->setText(QString::fromUtf8(MakerNotice));
    ProduceLabel->adjustSize();
    ProduceLabel->move(noticeCentre - ProduceLabel->width() / 2, ProduceLabel->y());
    VersionLabel->setText(LanguageText("About", "Version", "Version") + QLatin1Char(' ') + QLatin1String(ProductVersion));
    SetRightAligned(Label1, LanguageText("About", "Website", "Website"), RightColumnEdge);
    // One pixel left of Label1's edge, so a caption 48 wide starts at x 164.
    SetRightAligned(Label2, LanguageText("About", "Support", "Support"), RightColumnEdge - 1);
    SetLeftAligned(Label3, LanguageText("About", "License", "License agreement"), LeftColumnEdge);
    SetLeftAligned(Label4, LanguageText("About", "Policy", "Privacy policy"), LeftColumnEdge);
    SetPairCaption("Button1", LanguageText("Buttons", "Close", "Close"));
}

void TForm3a::Label1Click()
{
    OpenAddress(Links::WebSite);
}

void TForm3a::Label2Click()
{
    OpenAddress(Links::Support);
}

void TForm3a::Label3Click()
{
    OpenAddress(Links::License);
}

void TForm3a::Label4Click()
{
    OpenAddress(Links::Privacy);
}

void TForm3a::Button1Click()
{
    close();
}
