// Shows or grabs every skinned window with typical content, for a person to look at: the main
// window, Options and About appear with stand-in controls at their places.
//   skin_gallery grab FOLDER         one PNG per window, normal and with a lit button
//   skin_gallery show NAME [LANG]    one window on the display (TForm1 ... TForm4c)
#include "settings/LanguageFiles.h"
#include "settings/RegUnit.h"
#include "shell/dialogs/MessageDialogs.h"
#include "shell/dialogs/Unit4a.h"
#include "shell/dialogs/Unit4b.h"
#include "shell/dialogs/Unit4c.h"
#include "shell/skin/MainWindowLayout.h"
#include "shell/skin/SkinLook.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>

#include <cstdio>
#include <memory>

namespace {

// Makes a skin label through MakeSkinLabel with the given place, font, colour and alignment, then
// fills in its text; the label is returned so callers can restyle or resize it afterwards, as the
// underlined links below do.
QLabel* Text(QWidget* parent, QRect at, const QString& text, QFont font, QColor colour,
             Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    QLabel* label = MakeSkinLabel(parent, at, font, colour, align);
    label->setText(text);
    return label;
}

// Paints an 80x80 picture that depends only on the seed: a vertical gradient and a dark ellipse,
// with hues taken modulo 360. For seed 3 the top hue is 141, the bottom hue 181 and the ellipse
// hue 249.
QPixmap Thumbnail(int seed)
{
    QPixmap picture(80, 80);
    QPainter p(&picture);
    QLinearGradient sky(0, 0, 0, 80);
    sky.setColorAt(0, QColor::fromHsv((seed * 47) % 360, 120, 240));
    sky.setColorAt(1, QColor::fromHsv((seed * 47 + 40) % 360, 160, 150));
    p.fillRect(picture.rect(), sky);
    p.setBrush(QColor::fromHsv((seed * 83) % 360, 140, 90));
    p.setPen(Qt::NoPen);
    // The ellipse centre x is 20 plus (seed*7) mod 40; for seed 3 that is 20 + 21 = 41.
    p.drawEllipse(QPointF(20 + seed * 7 % 40, 70), 40, 30);
    return picture;
}

std::unique_ptr<SkinnedWindow> MainWindowStandIn()
{
    using namespace MainLayout;
    auto window = std::make_unique<SkinnedWindow>(MainWindowSkin());
    window->setStyleSheet(SkinControlStyle());
    window->setWindowTitle("Quillory");
    Text(window.get(), DriveLabel, "Select a drive", SkinFont(SkinFace::Arial, 12), SkinTextBlue);
    auto* drives = new QComboBox(window.get());
    drives->setGeometry(DriveBox);
    drives->addItems({"/dev/sdb1 (FAT32)", "/dev/nvme0n1p3 (NTFS)"});
    const char* kinds[] = {"JPG files found", "GIF files found", "PNG files found"};
    const char* counts[] = {"128", "7", "23"};
    // One row per kind, indexing kinds and counts by row; row 1 gets an empty framed box with no
    // thumbnail.
    for (int row = 0; row < 3; ++row) {
        auto* view = new QLabel(window.get());
        view->setGeometry(KindImage(row));
        QPixmap frame(100, 100);
        frame.fill(Qt::white);
        QPainter p(&frame);
        p.setPen(Qt::black);
        p.drawRect(0, 0, 99, 99);
        if (row != 1)
            p.drawPixmap(10, 10, Thumbnail(row + 3));
        // Ends painting before the label takes the frame, so the label gets the finished picture.
        p.end();
        view->setPixmap(frame);
        Text(window.get(), KindCaption(row), kinds[row], SkinFont(SkinFace::Arial, 12, true), SkinTextBlue);
        Text(window.get(), KindCount(row), counts[row], SkinFont(SkinFace::Verdana, 20, true), SkinTitleWhite);
        Text(window.get(), KindLink(row), ">>>", SkinFont(SkinFace::Arial, 16, true), SkinLinkYellow, Qt::AlignCenter);
    }
    Text(window.get(), SummaryCaption, "Summary", SkinFont(SkinFace::Arial, 12, true), SkinTextBlue);
    Text(window.get(), SummaryCount, "158", SkinFont(SkinFace::Verdana, 12, true), SkinTitleWhite, Qt::AlignRight | Qt::AlignVCenter);
    auto* gauge = new QProgressBar(window.get());
    gauge->setGeometry(ProgressBar);
    gauge->setValue(62);
    auto* list = new QListWidget(window.get());
    list->setGeometry(PreviewList);
    list->setViewMode(QListView::IconMode);
    list->setIconSize(QSize(80, 80));
    list->setSpacing(6);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Fourteen thumbnails; items 2 and 5 start selected, which the extended selection mode allows
    // together.
    for (int i = 1; i <= 14; ++i) {
        auto* item = new QListWidgetItem(QIcon(Thumbnail(i)), QString("Image %1.jpg").arg(i), list);
        item->setSelected(i == 2 || i == 5);
    }
    QLabel* deselect = Text(window.get(), QRect(632, SelectLinksTop, 55, 14), "Deselect all",
                            SkinFont(SkinFace::Arial, 11), SkinTitleWhite, Qt::AlignRight);
    // The underlined font is set before adjustSize, so the measured width belongs to the font
    // actually shown.
    QFont underlined = deselect->font();
    underlined.setUnderline(true);
    deselect->setFont(underlined);
    deselect->adjustSize();
    // Right-aligns the link by its real width so its right edge sits at 687. "Select all" then
    // goes 10 px to its left; for example, widths of 55 and 45 put them at x 632 and 577.
    deselect->move(687 - deselect->width(), SelectLinksTop);
    QLabel* select = Text(window.get(), QRect(0, SelectLinksTop, 10, 14), "Select all", underlined, SkinTitleWhite);
    select->adjustSize();
    select->move(deselect->x() - select->width() - 10, SelectLinksTop);
    Text(window.get(), AdsLabel1, "Want more performance?", SkinFont(SkinFace::Arial, 12, true), SkinTextBlue);
    QLabel* ads = Text(window.get(), AdsLabel2, "Try Vantrel!", SkinFont(SkinFace::Arial, 12, true), SkinLinkYellow);
    QFont adsFont = ads->font();
    adsFont.setUnderline(true);
    ads->setFont(adsFont);
    window->SetPairCaption("Button1", "Find");
    window->SetPairCaption("Button2", "Restore");
    window->SetPairCaption("Button3", "Close");
    // The hints go to the pairs named TopButton1 to TopButton5, in this order.
    const char* hints[] = {"Options", "Help", "About", "Minimize", "Close"};
    for (int i = 0; i < 5; ++i)
        window->SetPairHint("TopButton" + std::to_string(i + 1), hints[i]);
    return window;
}

// The Options window with its prompt, a disabled path field and the Save and Close captions.
std::unique_ptr<SkinnedWindow> OptionsStandIn()
{
    auto window = std::make_unique<SkinnedWindow>(OptionsSkin());
    window->setStyleSheet(SkinControlStyle());
    MakeActionLabel(window.get(), QPoint(12, 4))->setText("Options");
    QLabel* prompt = Text(window.get(), QRect(16, 46, 286, 32), "Select folder to save restored files",
                          SkinFont(SkinFace::Arial, 12), SkinTextBlue, Qt::AlignLeft | Qt::AlignBottom);
    prompt->setWordWrap(true);
    auto* edit = new QLineEdit("/home/anna/Desktop/Restored Files", window.get());
    edit->setGeometry(16, 88, 251, 22);
    edit->setEnabled(false);
    window->SetPairCaption("Button2", "Save");
    window->SetPairCaption("Button3", "Close");
    return window;
}

std::unique_ptr<SkinnedWindow> AboutStandIn()
{
    auto window = std::make_unique<SkinnedWindow>(AboutSkin());
    MakeActionLabel(window.get(), QPoint(10, 5))->setText("Quillory");
    Text(window.get(), QRect(89, 32, 228, 15), QString::fromUtf8("© 2026 Brennwick Software. All rights reserved."),
         SkinFont(SkinFace::Arial, 12), SkinTextBlue, Qt::AlignCenter);
    Text(window.get(), QRect(124, 52, 145, 13), "Version 2.4", SkinFont(SkinFace::Arial, 12), SkinTextBlue, Qt::AlignCenter);
    QFont link = SkinFont(SkinFace::Arial, 11);
    link.setUnderline(true);
    Text(window.get(), QRect(113, 140, 100, 14), "Website", link, SkinLinkYellow, Qt::AlignRight);
    Text(window.get(), QRect(112, 160, 100, 14), "Support", link, SkinLinkYellow, Qt::AlignRight);
    Text(window.get(), QRect(222, 140, 140, 14), "License agreement", link, SkinLinkYellow);
    Text(window.get(), QRect(222, 160, 140, 14), "Privacy policy", link, SkinLinkYellow);
    window->SetPairCaption("Button1", "Close");
    return window;
}

// Maps a window name to a filled-in window. The Information and Confirmation dialogs get a sample
// message, and the note dialog is shown as built. Any other name gives null, which the show
// command turns into exit code 2.
std::unique_ptr<SkinnedWindow> Make(const QString& name)
{
    if (name == "TForm1")
        return MainWindowStandIn();
    if (name == "TForm2")
        return OptionsStandIn();
    if (name == "TForm3a")
        return AboutStandIn();
    if (name == "TForm4a") {
        auto form = std::make_unique<TForm4a>();
        form->InfoLabel->setText("The software supports only FAT and NTFS file systems!");
        return form;
    }
    if (name == "TForm4b") {
        auto form = std::make_unique<TForm4b>();
        form->InfoLabel->setText("Are you sure you wish to cancel this operation?");
        return form;
    }
    if (name == "TForm4c")
        return std::make_unique<TForm4c>();
    return nullptr;
}

// Reads a language file from the source tree. If the file cannot be opened, LanguageTexts keeps
// whatever it held before.
void LoadLanguage(const QString& file)
{
    QFile in(QStringLiteral(QUILLORY_SOURCE_DIR "/src/shell/languages/") + file);
    if (in.open(QIODevice::ReadOnly))
        LanguageTexts = ParseLanguageText(in.readAll().toStdString());
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // grab saves three shots per window, named NAME.png, NAME-lit.png and NAME-disabled.png;
    // mkpath creates the folder, including any missing parents.
    if (args.size() >= 3 && args[1] == "grab") {
        QDir().mkpath(args[2]);
        for (const QString name : {"TForm1", "TForm2", "TForm3a", "TForm4a", "TForm4b", "TForm4c"}) {
            auto window = Make(name);
            window->show();
            // Lets the shown window process its pending events before it is grabbed.
            app.processEvents();
            window->grab().save(args[2] + "/" + name + ".png");
            // Moves the pointer onto the last pair, so the second shot shows it lit.
            window->PairMouseMove(window->Pairs().back().Layout.Name);
            app.processEvents();
            window->grab().save(args[2] + "/" + name + "-lit.png");
            // Disables every pair from index 1 on, so only the first pair stays enabled in the
            // third shot.
            for (std::size_t i = 1; i < window->Pairs().size(); ++i)
                window->SetPairEnabled(window->Pairs()[i].Layout.Name, false);
            app.processEvents();
            window->grab().save(args[2] + "/" + name + "-disabled.png");
        }
        return 0;
    }
    if (args.size() >= 3 && args[1] == "show") {
        if (args.size() >= 4) {
            // The language number and texts are set before Make, so the window built next reads
            // them.
            LanguageNumber = args[3].toInt();
            LoadLanguage(QString::fromStdString(LanguageFileName(LanguageNumber)));
        }
        auto window = Make(args[2]);
        if (!window)
            return 2;
        // Only pairs whose names start with "Button" and that have a label close the window when
        // clicked; the TopButton pairs are left unwired.
        for (ButtonPair& pair : window->Pairs())
            if (pair.Layout.Name.starts_with("Button") && pair.Label)
                window->OnClick(pair.Layout.Name, [w = window.get()] { w->close(); });
        window->CenterOnScreen();
        window->show();
        return app.exec();
    }
    // With no command or too few arguments, the usage goes to stderr and the exit code is 2.
    std::fprintf(stderr, "usage: skin_gallery grab FOLDER | show NAME [LANGUAGE NUMBER]\n");
    return 2;
}
