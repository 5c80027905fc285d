/*
 * Builds the main window and wires it up. The constructor runs CreateControls and then CreateForm.
 * CreateControls puts every control at its fixed skin place. CreateForm loads the settings and the
 * language texts, creates the finds core with this window as its view, writes and places the
 * texts, and connects the clicks. The first show that Qt did not report as spontaneous builds the
 * drive list. A restore request from another start of the program brings this window to the front.
 * While ::OperationRunning is set, closing the window and showing the form are refused.
 */
#include "shell/Unit1.h"

#include "settings/InstallReport.h"
#include "settings/LanguageFiles.h"
#include "settings/RegUnit.h"
#include "shell/DesktopApplications.h"
#include "shell/DeviceMonitor.h"
#include "shell/HelpFile.h"
#include "shell/KindTab.h"
#include "shell/LinkLabel.h"
#include "shell/Links.h"
#include "shell/PictureImage.h"
#include "shell/SingleInstance.h"
#include "shell/dialogs/MessageDialogs.h"
#include "shell/dialogs/MessageText.h"
#include "shell/dialogs/Unit4a.h"
#include "shell/skin/MainWindowLayout.h"
#include "shell/skin/SkinLook.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QColor>
#include <QFrame>
#include <QListWidget>
#include <QMenu>
#include <QPalette>
#include <QPixmap>
#include <QProgressBar>
#include <QShowEvent>
#include <QTimer>
#include <QUrl>

#include <cstdio>

namespace {

// The skin's font for the face, size and weight, with underlining added on top; the selection
// links and the companion link use the underlined form.
QFont WindowFont(SkinFace face, int pixelSize, bool bold = false, bool underline = false)
{
    QFont font = SkinFont(face, pixelSize, bold);
    font.setUnderline(underline);
    return font;
}

constexpr SkinFace Verdana = SkinFace::Verdana;
constexpr SkinFace Arial = SkinFace::Arial;

// A skin label carrying the object name of the control it stands for; by default it is
// left-aligned and vertically centred.
QLabel* TextLabel(QWidget* parent, const char* name, QRect place, const QFont& font, const QColor& colour,
                  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    QLabel* label = MakeSkinLabel(parent, place, font, colour, alignment);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// The background is translucent so the skin shows through. Both the normal and the disabled text
// colour are set, so the palette decides how the link looks in each state.
LinkLabel* Link(QWidget* parent, const char* name, QRect place, const QFont& font, const QColor& colour,
                Qt::Alignment alignment)
{
    auto* link = new LinkLabel(parent);
    link->setObjectName(QString::fromLatin1(name));
    link->setGeometry(place);
    link->setFont(font);
    link->setAlignment(alignment);
    link->setAttribute(Qt::WA_TranslucentBackground);
    // A disabled link fades, so the window shows it cannot be used during a scan.
    QPalette palette = link->palette();
    palette.setColor(QPalette::WindowText, colour);
    // darker(170) divides the brightness by 1.7, so a channel at full 255 drops to 150.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, colour.darker(170));
    link->setPalette(palette);
    return link;
}

// "Deselect all" keeps this right edge; "Select all" ends this far left of it.
constexpr int DeSelectLabelRight = 687;
// In pixels: the gap between the right edge of "Select all" and the left edge of "Deselect all".
constexpr int SelectLinksGap = 10;
// French words make the selection links long enough to need room from the gauge.
constexpr int FrenchProgressBarWidth = 200;

// These are references to the skin's colours, not copies. Captions use the first, counts and the
// selection links the second, and clickable links the third.
const QColor& LabelColour = SkinTextBlue;
const QColor& CountColour = SkinTitleWhite;
const QColor& LinkColour = SkinLinkYellow;

} // namespace

// The skinned window takes its pictures and button pairs from the main-window skin before any
// control here is made.
TForm1::TForm1(QWidget* parent) : SkinnedWindow(MainWindowSkin(), parent)
{
    // The controls exist before the creation sequence runs, as a designed window's do.
    CreateControls();
    CreateForm();
}

// closeEvent may already have reset Finds, so the pointer can be null here.
TForm1::~TForm1()
{
    // The core keeps a pointer to its view; it must not outlive the window.
    if (Finds)
        Finds->SetView(nullptr);
}

void TForm1::CreateForm()
{
    setObjectName(QStringLiteral("TForm1"));
    setWindowTitle(QStringLiteral("Quillory"));

    // The running instance is found through this socket; it listens from the window's first step.
    ApplicationEvents1 = new RestoreListener([this] { EventsMessage(); }, this);

    // Must come before the found list is created below, because that list's path is built from
    // ProgramFolder.
    InitProgramFolders();
    LoadSettings();

    // The addresses are set before SetTexts, which puts the companion address in AdsLabel2's
    // tooltip.
    WebSiteAddress = QString::fromLatin1(Links::WebSite);
    SupportAddress = QString::fromLatin1(Links::Support);
    CompanionPageAddress = QString::fromLatin1(Links::CompanionPage);

    // Must come before SetTexts, PlaceByLanguage and the button captions, since all of them read
    // LanguageText.
    LoadLanguageFile();

    // The core is given this window as its view; the destructor and closeEvent detach it again.
    Finds = std::make_unique<FoundImages>(ProgramFolder + "/FindList.txt", this);
    ShowEmptyLatestFinds();

    SetTexts();
    // Runs after SetTexts because it sizes the selection links from their text; with empty text
    // both widths would be zero.
    PlaceByLanguage();
    // Button1 starts as Find; LockWindow and UnlockWindow switch it between Stop and Find around a
    // scan.
    SetPairCaption("Button1", LanguageText("Buttons", "Find", "Find"));
    SetPairCaption("Button2", LanguageText("Buttons", "Restore", "Restore"));
    SetPairCaption("Button3", LanguageText("Buttons", "Close", "Close"));

    Information = std::make_unique<TForm4a>();

    ConnectHandlers();
    // Created last, so the callback that rebuilds the drive list is only set up once every control
    // it touches exists.
    deviceMonitor_ = new DeviceMonitor([this] { DeviceChange(); }, this);
}

void TForm1::CreateControls()
{
    // Copies the skinned window's widgets of each named button pair into the designer-style
    // fields. Only the three bottom buttons also have a caption label.
    const auto pair = [this](const char* name) -> ButtonPair& { return Pair(name); };
    TopButton1A = pair("TopButton1").A;
    TopButton1B = pair("TopButton1").B;
    TopButton2A = pair("TopButton2").A;
    TopButton2B = pair("TopButton2").B;
    TopButton3A = pair("TopButton3").A;
    TopButton3B = pair("TopButton3").B;
    TopButton4A = pair("TopButton4").A;
    TopButton4B = pair("TopButton4").B;
    TopButton5A = pair("TopButton5").A;
    TopButton5B = pair("TopButton5").B;
    Button1A = pair("Button1").A;
    Button1B = pair("Button1").B;
    Button1Label = pair("Button1").Label;
    Button2A = pair("Button2").A;
    Button2B = pair("Button2").B;
    Button2Label = pair("Button2").Label;
    Button3A = pair("Button3").A;
    Button3B = pair("Button3").B;
    Button3Label = pair("Button3").Label;

    TopBevel = new QFrame(this);
    TopBevel->setObjectName(QStringLiteral("TopBevel"));
    TopBevel->setGeometry(MainLayout::TopBevel);
    TopBevel->setStyleSheet(QStringLiteral("background: transparent;"));

    // Fonts are given as pixel sizes. The caption labels share 12-pixel bold text; the counts use
    // 22-pixel bold.
    DriveLabel = TextLabel(this, "DriveLabel", MainLayout::DriveLabel, WindowFont(Verdana, 12, true), LabelColour);
    DriveBox = new QComboBox(this);
    DriveBox->setObjectName(QStringLiteral("DriveBox"));
    DriveBox->setGeometry(MainLayout::DriveBox);
    // Not editable, so the only names Find can receive are entries that RefreshDriveList put in
    // the list.
    DriveBox->setEditable(false);
    DriveBox->setFont(WindowFont(Verdana, 12));

    // Parallel arrays indexed 0, 1, 2 for JPG, GIF, PNG. LatestFindView, CountLabel and Thumbnails
    // index their own arrays by kind in the same order.
    const char* viewNames[] = {"Image1", "Image2", "Image3"};
    const char* captionNames[] = {"JPGLabel1", "GIFLabel1", "PngLabel1"};
    const char* countNames[] = {"JPGLabel2", "GIFLabel2", "PngLabel2"};
    const char* linkNames[] = {"JPGLabel3", "GIFLabel3", "PngLabel3"};
    QLabel** views[] = {&Image1, &Image2, &Image3};
    QLabel** captions[] = {&JPGLabel1, &GIFLabel1, &PngLabel1};
    QLabel** counts[] = {&JPGLabel2, &GIFLabel2, &PngLabel2};
    LinkLabel** links[] = {&JPGLabel3, &GIFLabel3, &PngLabel3};
    for (int kind = 0; kind < 3; ++kind) {
        auto* view = new QLabel(this);
        view->setObjectName(QString::fromLatin1(viewNames[kind]));
        view->setGeometry(MainLayout::KindImage(kind));
        view->setAlignment(Qt::AlignCenter);
        view->setStyleSheet(QStringLiteral("background: transparent;"));
        *views[kind] = view;
        *captions[kind] = TextLabel(this, captionNames[kind], MainLayout::KindCaption(kind),
                                    WindowFont(Verdana, 12, true), LabelColour);
        *counts[kind] = TextLabel(this, countNames[kind], MainLayout::KindCount(kind),
                                  WindowFont(Verdana, 22, true), CountColour);
        (*counts[kind])->setText(QStringLiteral("0"));
        *links[kind] = Link(this, linkNames[kind], MainLayout::KindLink(kind),
                            WindowFont(Arial, 16, true), LinkColour, Qt::AlignCenter);
        (*links[kind])->setText(QStringLiteral(">>>"));
    }

    SummaryLabel1 = TextLabel(this, "SummaryLabel1", MainLayout::SummaryCaption, WindowFont(Verdana, 12, true), LabelColour);
    SummaryLabel2 = TextLabel(this, "SummaryLabel2", MainLayout::SummaryCount, WindowFont(Verdana, 13, true), CountColour);
    SummaryLabel2->setText(QStringLiteral("0"));

    const QFont selectFont = WindowFont(Arial, 11, false, true);
    // The x position and width are 0 until PlaceByLanguage sizes both links to their translated
    // text; only the top and the 16-pixel height are fixed here.
    SelectLabel = Link(this, "SelectLabel", QRect(0, MainLayout::SelectLinksTop, 0, 16), selectFont, CountColour,
                       Qt::AlignRight | Qt::AlignVCenter);
    DeSelectLabel = Link(this, "DeSelectLabel", QRect(0, MainLayout::SelectLinksTop, 0, 16), selectFont, CountColour,
                         Qt::AlignRight | Qt::AlignVCenter);

    AdsLabel1 = TextLabel(this, "AdsLabel1", MainLayout::AdsLabel1, WindowFont(Verdana, 11), LabelColour);
    AdsLabel2 = Link(this, "AdsLabel2", MainLayout::AdsLabel2, WindowFont(Verdana, 12, true, true), LinkColour,
                     Qt::AlignLeft | Qt::AlignVCenter);

    PreviewList = new QListWidget(this);
    PreviewList->setObjectName(QStringLiteral("PreviewList"));
    PreviewList->setGeometry(MainLayout::PreviewList);
    PreviewList->setViewMode(QListView::IconMode);
    PreviewList->setIconSize(QSize(ThumbnailSide, ThumbnailSide));
    // Extended selection lets several finds be chosen at once for one restore.
    PreviewList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    PreviewList->setMovement(QListView::Static);
    // Adjust lays the icons out again whenever the list is resized.
    PreviewList->setResizeMode(QListView::Adjust);
    PreviewList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // With this policy the list emits customContextMenuRequested, which ConnectHandlers turns into
    // PopupMenu1.
    PreviewList->setContextMenuPolicy(Qt::CustomContextMenu);
    SetUpPreviewList();
    const char* tabNames[] = {"JPGTab", "GIFTab", "PngTab"};
    const char* tabPictures[] = {"JPG", "GIF", "PNG"};
    KindTab** tabs[] = {&JPGTab, &GIFTab, &PngTab};
    for (int kind = 0; kind < 3; ++kind) {
        // For kind 0 this gives ":/skin/TForm1/JPGTab", so the tab's pictures are
        // ":/skin/TForm1/JPGTabOff.png" and ":/skin/TForm1/JPGTabOn.png".
        const QString picture = QStringLiteral(":/skin/TForm1/%1Tab").arg(QLatin1String(tabPictures[kind]));
        auto* tab = new KindTab(picture + QStringLiteral("Off.png"), picture + QStringLiteral("On.png"), this);
        tab->setObjectName(QString::fromLatin1(tabNames[kind]));
        tab->setGeometry(MainLayout::KindTab(kind));
        *tabs[kind] = tab;
    }
    // Drawn over the list's middle; clicks go through to the list.
    EmptyLabel = TextLabel(PreviewList, "EmptyLabel", PreviewList->rect().adjusted(20, 0, -20, 0),
                           WindowFont(Verdana, 13), LabelColour, Qt::AlignCenter);
    // The text may be several lines long, and its box is the list's width less 20 pixels on each
    // side.
    EmptyLabel->setWordWrap(true);
    EmptyLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Starts hidden, so an empty list shows nothing over it at first.
    EmptyLabel->hide();
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // The menu items start without text; SetTexts gives them their translated captions.
    PreviewItem = PopupMenu1->addAction(QString());
    PreviewItem->setObjectName(QStringLiteral("PreviewItem"));
    RestoreItem = PopupMenu1->addAction(QString());
    RestoreItem->setObjectName(QStringLiteral("RestoreItem"));

    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setGeometry(MainLayout::ProgressBar);
    // AdvanceGauge adds one per step and stops at this maximum of 100. ResetResults sets the gauge
    // to 0 and shows it at each Find, and UnlockWindow hides it again.
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(false);
    ProgressBar->hide();

    // The drop-down, the result list, the gauge, hints and the pop-up menu in the skin's colours.
    setStyleSheet(SkinControlStyle());

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Each 400 ms tick calls TimerEvent, which blinks the ">>>" links after a Find. Button1Click
    // starts the timer and TimerEvent stops it.
    Timer1->setInterval(400);
}

void TForm1::SetTexts()
{
    // Both pictures of a title-strip button carry its hint.
    SetPairHint("TopButton1", LanguageText("Buttons", "Options", "Options"));
    SetPairHint("TopButton2", LanguageText("Buttons", "Help", "Help"));
    SetPairHint("TopButton3", LanguageText("About", "About", "About"));
    SetPairHint("TopButton4", LanguageText("Buttons", "Minimize", "Minimize"));
    SetPairHint("TopButton5", LanguageText("Buttons", "Close", "Close"));

    DriveLabel->setText(LanguageText("Drive", "Message1", "Select a drive"));
    JPGLabel1->setText(LanguageText("Process", "JPGFound", "JPG files found"));
    GIFLabel1->setText(LanguageText("Process", "GIFFound", "GIF files found"));
    PngLabel1->setText(LanguageText("Process", "PNGFound", "PNG files found"));
    // One translated text serves as the tooltip of all three ">>>" links and all three kind tabs.
    const QString viewAll = LanguageText("MenuItems", "ViewAll", "View all");
    JPGLabel3->setToolTip(viewAll);
    GIFLabel3->setToolTip(viewAll);
    PngLabel3->setToolTip(viewAll);
    JPGTab->setToolTip(viewAll);
    GIFTab->setToolTip(viewAll);
    PngTab->setToolTip(viewAll);
    SummaryLabel1->setText(LanguageText("Process", "Summary", "Summary"));
    AdsLabel1->setText(LanguageText("Vantrel", "Message1", "Want more performance?"));
    AdsLabel2->setText(LanguageText("Vantrel", "Message2", "Try Vantrel!"));
    // The tooltip shows the address the link opens.
    AdsLabel2->setToolTip(CompanionPageAddress);
    PreviewItem->setText(LanguageText("Buttons", "Preview", "Preview"));
    RestoreItem->setText(LanguageText("Buttons", "Restore", "Restore"));
    SelectLabel->setText(LanguageText("MenuItems", "CheckAll", "Select all"));
    DeSelectLabel->setText(LanguageText("MenuItems", "UnCheckAll", "Deselect all"));
}

// For example, if "Deselect all" is 70 pixels wide it starts at x 617; if "Select all" is 60 wide
// it starts at 617 − 60 − 10 = 547.
void TForm1::PlaceByLanguage()
{
    // Both links are sized to their text; "Deselect all" keeps its right edge and "Select all"
    // sits 10 pixels left of it, whatever the language's words.
    const int deselectWidth = DeSelectLabel->sizeHint().width();
    DeSelectLabel->setGeometry(DeSelectLabelRight - deselectWidth, MainLayout::SelectLinksTop,
                               deselectWidth, DeSelectLabel->height());
    const int selectWidth = SelectLabel->sizeHint().width();
    SelectLabel->setGeometry(DeSelectLabel->x() - selectWidth - SelectLinksGap,
                             MainLayout::SelectLinksTop, selectWidth, SelectLabel->height());
    // For language number 3 the gauge is narrowed to 200 pixels; its height stays the same.
    if (LanguageNumber == 3)
        ProgressBar->resize(FrenchProgressBarWidth, ProgressBar->height());
}

void TForm1::ConnectHandlers()
{
    OnClick("TopButton1", [this] { TopButton1Click(); });
    OnClick("TopButton2", [this] { TopButton2Click(); });
    OnClick("TopButton3", [this] { TopButton3Click(); });
    OnClick("TopButton4", [this] { TopButton4Click(); });
    OnClick("TopButton5", [this] { TopButton5Click(); });
    OnClick("Button1", [this] { Button1Click(); });
    OnClick("Button2", [this] { Button2Click(); });
    OnClick("Button3", [this] { Button3Click(); });
    JPGLabel3->OnClick([this] { JPGLabel3Click(); });
    GIFLabel3->OnClick([this] { GIFLabel3Click(); });
    PngLabel3->OnClick([this] { PngLabel3Click(); });
    // A tab is its kind's ">>>" in another place.
    JPGTab->OnClick([this] { JPGLabel3Click(); });
    GIFTab->OnClick([this] { GIFLabel3Click(); });
    PngTab->OnClick([this] { PngLabel3Click(); });
    SelectLabel->OnClick([this] { SelectLabelClick(); });
    DeSelectLabel->OnClick([this] { DeselectLabelClick(); });
    AdsLabel2->OnClick([this] { AdsLabel2Click(); });
    // Each timeout runs TimerEvent on this window's thread.
    connect(Timer1, &QTimer::timeout, this, &TForm1::TimerEvent);
    // The signal gives the point in the viewport's coordinates, so it is mapped through the
    // viewport to place the menu under the pointer.
    connect(PreviewList, &QListWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(PreviewList->viewport()->mapToGlobal(at)); });
    // A double-click previews the item, just like the Preview menu entry.
    connect(PreviewList, &QListWidget::itemDoubleClicked, this, [this] { PreviewItemClick(); });
    connect(PreviewItem, &QAction::triggered, this, &TForm1::PreviewItemClick);
    // The menu's Restore runs the same handler as the Restore button, so the same checks apply.
    connect(RestoreItem, &QAction::triggered, this, &TForm1::Button2Click);
}

void TForm1::showEvent(QShowEvent* event)
{
    // The base class is called first, so the skinned window finishes its own show work before the
    // drive list is built.
    SkinnedWindow::showEvent(event);
    // Coming back from the taskbar is a show too; the drive list is built at the first one only.
    if (event->spontaneous() || shownOnce_)
        return;
    // Set before ShowForm because building the drive list pumps events; a show arriving during
    // that pump then returns at once.
    shownOnce_ = true;
    ShowForm();
}

// DeviceChange also calls this, so every refresh passes through the same operation check.
void TForm1::ShowForm()
{
    // A scan, list fill or restore that is running keeps the current drive list untouched.
    if (::OperationRunning)
        return;
    // Before the list is built; it holds the window until its one request has ended.
    if (!ReadRegBool(HKEY_CURRENT_USER, SettingsKeyPath, "InstallStat"))
        SendInstallReport();
    RefreshDriveList();
}

// Ignoring the event keeps the window open while an operation runs; TopButton5Click checks the
// same flag.
void TForm1::closeEvent(QCloseEvent* event)
{
    if (::OperationRunning) {
        event->ignore();
        return;
    }
    // The core is detached before it is destroyed, and resetting Finds to null lets the destructor
    // skip it.
    if (Finds)
        Finds->SetView(nullptr);
    Finds.reset();
    JpgList.clear();
    GifList.clear();
    PngList.clear();
    Information.reset();
    LanguageTexts.clear();
    // The base class completes the close only after all results have been released.
    SkinnedWindow::closeEvent(event);
}

void TForm1::TopButton2Click()
{
    // An empty path means no help file was found to open.
    const QString help = HelpFileToOpen(QString::fromStdString(ProgramFolder));
    if (help.isEmpty())
        ShowInformation(LanguageText("Messages", "HelpNotFound", "Help file not found!"));
    else
        OpenOrReport(help);
}

void TForm1::OpenOrReport(const QString& path)
{
    if (OpenInApplication(path))
        return;
    // The path on a line of its own; having no spaces to wrap at, it may wrap after each folder.
    QString breakable = path;
    // For example, "/usr/share/doc/help.pdf" gets a zero-width space after each slash, so it can
    // break as "/usr/share/" followed by "doc/help.pdf".
    breakable.replace(QLatin1Char('/'), QStringLiteral("/\u200B"));
    ShowInformation(LanguageText("Messages", "NoApplication", "No application on this computer opens this file:")
                    + QLatin1Char('\n') + breakable);
}

void TForm1::TopButton4Click()
{
    // Only minimises: a scan that is running goes on, and EventsMessage brings the window back.
    showMinimized();
}

void TForm1::TopButton5Click()
{
    // Refused while an operation runs; closeEvent would also ignore the close.
    if (!::OperationRunning)
        close();
}

void TForm1::Button3Click()
{
    // The bottom Close button follows exactly the same rule as the title-strip close.
    TopButton5Click();
}

void TForm1::AdsLabel2Click()
{
    // The address comes from Links::CompanionPage, set in CreateForm.
    QDesktopServices::openUrl(QUrl(CompanionPageAddress));
}

// RestoreListener calls this when another start of the program asks for this running window.
void TForm1::EventsMessage()
{
    // Back from the taskbar and in front, also in the middle of a scan, which goes on.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    // The window is shown before it is raised and activated, since a window that is not visible
    // cannot come to the front.
    show();
    raise();
    activateWindow();
    // Lets the single-instance test see the request arrive and its effect.
    if (qEnvironmentVariableIsSet("QUILLORY_REPORT_RESTORE"))
        std::fprintf(stderr, "restore request: minimized %d visible %d\n", isMinimized() ? 1 : 0, isVisible() ? 1 : 0);
}
