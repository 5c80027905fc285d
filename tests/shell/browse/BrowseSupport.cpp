/*
 * Drives the program's windows with real mouse clicks for the browse tests and keeps the desktop
 * they run on apart from the machine's. DialogScript polls every 5 ms for the active modal window,
 * records what it says in Seen, and matches it against the first queued step by object name or
 * class name. The step's action runs from a zero-delay single shot, so a dialog it opens in turn
 * is answered by later polls. UseTestDesktop must run before the application starts and before
 * UseImageViewer, whose file path is built from the root it stores.
 */
#include "BrowseSupport.h"

#include "shell/Unit1.h"
#include "shell/skin/SkinnedWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

// Keeps the input order, so the n-th result is the n-th deleted file of that kind in the given
// list.
std::vector<VolumeFile> DeletedOfKind(const std::vector<VolumeFile>& files, const std::string& kind)
{
    std::vector<VolumeFile> found;
    for (const VolumeFile& file : files)
        if (file.Deleted && file.Kind == kind)
            found.push_back(file);
    return found;
}

// The error code turns a missing folder into a count of 0 instead of an exception; only regular
// files count, not subfolders.
int FilesIn(const std::string& folder)
{
    int count = 0;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        count += entry.is_regular_file() ? 1 : 0;
    return count;
}

bool Run(const std::string& command)
{
    // True only when the shell exits with status 0; all output is discarded.
    return std::system(("PATH=$PATH:/usr/sbin:/sbin " + command + " >/dev/null 2>&1").c_str()) == 0;
}

// The entry reads like "image.img (FAT16)", is put at the top of the list and selected, so Find
// scans that image; the result is true only when the scan listed at least one find.
bool FindOnImage(TForm1& form, const std::string& image, const QString& fileSystem)
{
    const QString entry = QString::fromStdString(image) + QStringLiteral(" (") + fileSystem + QLatin1Char(')');
    form.DriveBox->insertItem(0, entry);
    form.DriveBox->setCurrentIndex(0);
    ClickPair(&form, "Button1");
    return form.Finds->TotalCount() > 0;
}

// The window must be a SkinnedWindow; the click lands at the centre of the pair's picture A.
void ClickPair(QWidget* window, const char* pairName)
{
    auto* skinned = qobject_cast<SkinnedWindow*>(window);
    QLabel* picture = skinned->Pair(pairName).A;
    QTest::mouseClick(picture, Qt::LeftButton, Qt::NoModifier, QPoint(picture->width() / 2, picture->height() / 2));
}

// Clicks the centre of the item's rectangle in viewport coordinates, where the list takes its
// mouse events.
void ClickItem(QListWidget* list, int row, Qt::KeyboardModifiers modifiers)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, list->visualItemRect(list->item(row)).center());
}

QString Restored(int count)
{
    return QStringLiteral("TForm4a: %1 file(s) restored!").arg(count);
}

// Polling starts at construction, and steps queued later are still seen since each poll reads the
// queue anew. A modal dialog runs its own event loop, and this timer fires inside it.
DialogScript::DialogScript()
{
    connect(&timer_, &QTimer::timeout, this, &DialogScript::Poll);
    timer_.start(5);
}

DialogScript& DialogScript::Then(const QString& window, Action act)
{
    steps_.push_back({window, std::move(act)});
    return *this;
}

DialogScript& DialogScript::Yes()
{
    return Then(QStringLiteral("TForm4b"), [](QWidget& w) { ClickPair(&w, "Button1"); });
}

DialogScript& DialogScript::No()
{
    return Then(QStringLiteral("TForm4b"), [](QWidget& w) { ClickPair(&w, "Button2"); });
}

DialogScript& DialogScript::Close()
{
    return Then(QStringLiteral("TForm4a"), [](QWidget& w) { ClickPair(&w, "Button1"); });
}

// With turnOff the box's text is clicked 2 pixels from its left edge before Continue.
DialogScript& DialogScript::Note(bool turnOff)
{
    return Then(QStringLiteral("TForm4c"), [turnOff](QWidget& w) {
        if (turnOff) {
            auto* text = w.findChild<QLabel*>(QStringLiteral("CheckLabel"));
            QTest::mouseClick(text, Qt::LeftButton, Qt::NoModifier, QPoint(2, text->height() / 2));
        }
        ClickPair(&w, "Button1");
    });
}

void DialogScript::Poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    // A dialog answered once is not answered again while it stays open: the answer may be
    // waiting for a dialog it opened itself.
    answered_.removeIf([](const QPointer<QWidget>& w) { return !w || !w->isVisible(); });
    // The same window reopened counts as new: the Hide filter below takes it out of answered_.
    if (!modal || !modal->isVisible() || answered_.contains(modal))
        return;
    answered_.append(modal);
    modal->installEventFilter(this); // its next showing is a new dialog
    const QString name = modal->objectName().isEmpty() ? QString::fromLatin1(modal->metaObject()->className())
                                                       : modal->objectName();
    const auto* info = modal->findChild<QLabel*>(QStringLiteral("InfoLabel"));
    Seen.append(name + QStringLiteral(": ") + (info ? info->text() : modal->windowTitle()));
    // On a mismatch the dialog is closed and the step queue is left as it was, so the expected
    // window can still come later.
    if (steps_.empty() || steps_.front().Window != name) {
        Seen.last().prepend(QStringLiteral("unexpected "));
        modal->close();
        return;
    }
    // Copied before the pop, since the step is gone by the time the single shot runs.
    const Action act = steps_.front().Act;
    steps_.pop_front();
    // Acted on from a timer of its own: a timer does not fire again while its handler runs, and
    // the act may open a further dialog that this poll has to answer.
    QPointer<QWidget> target(modal);
    // The QPointer skips the action when the dialog was destroyed before the single shot fires.
    QTimer::singleShot(0, this, [act, target] {
        if (target)
            act(*target);
    });
}

bool DialogScript::eventFilter(QObject* watched, QEvent* event)
{
    // Returns false so the hide goes ahead; the filter only watches.
    if (event->type() == QEvent::Hide)
        answered_.removeAll(static_cast<QWidget*>(watched));
    return false;
}

namespace {

// Shared by UseImageViewer, which builds the viewer's desktop entry path from it.
std::string TestDesktop;

} // namespace

void UseTestDesktop(const std::string& root)
{
    TestDesktop = root;
    // Wiped first, so no application registered by an earlier run remains.
    fs::remove_all(root);
    fs::create_directories(root + "/data/applications");
    fs::create_directories(root + "/system-data");
    fs::create_directories(root + "/system-config");
    // The type of a file still comes from the system's MIME database.
    if (fs::exists("/usr/share/mime"))
        fs::create_directory_symlink("/usr/share/mime", root + "/system-data/mime");
    // Overwrites any inherited value, so only these folders are searched for applications and
    // configuration.
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    setenv("XDG_DATA_DIRS", (root + "/system-data").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (root + "/system-config").c_str(), 1);
    UseImageViewer(true);
}

void UseImageViewer(bool installed)
{
    const std::string path = TestDesktop + "/data/applications/viewer.desktop";
    // Registers a viewer for JPEG, GIF and PNG files; removing the entry leaves those types with
    // no viewer.
    if (installed)
        std::ofstream(path) << "[Desktop Entry]\nType=Application\nName=Viewer\nExec=viewer %f\n"
                               "MimeType=image/jpeg;image/gif;image/png;\n";
    else
        fs::remove(path);
}

UrlRecorder::UrlRecorder(const QStringList& schemes) : schemes_(schemes)
{
    // Each scheme is routed to the Open slot until this object is destroyed.
    for (const QString& scheme : schemes_)
        QDesktopServices::setUrlHandler(scheme, this, "Open");
}

UrlRecorder::~UrlRecorder()
{
    for (const QString& scheme : schemes_)
        QDesktopServices::unsetUrlHandler(scheme);
}
