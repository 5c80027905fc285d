// Helpers of the browse tests: a main window pointed at a volume image, and a script that answers
// the program's modal dialogs as a user would, one after the other. Scratch folders, the photo
// volumes and byte and pixel comparisons come from the shared test helpers.
#pragma once

#include "support/Files.h"
#include "support/PhotoVolumes.h"
#include "support/Scratch.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

class QListWidget;
class QWidget;
class TForm1;

// The deleted pictures of kind ("jpg", "gif", "png") in the order the scan numbers them.
std::vector<VolumeFile> DeletedOfKind(const std::vector<VolumeFile>& files, const std::string& kind);

int FilesIn(const std::string& folder);

// Runs a shell command quietly, with the sbin folders on PATH (mkfs.fat); true when it succeeded.
bool Run(const std::string& command);

// Puts the image into the drive list as a drive entry and presses Find; true when the scan ran.
bool FindOnImage(TForm1& form, const std::string& image, const QString& fileSystem);

// Clicks picture A of a skinned button pair of the window.
void ClickPair(QWidget* window, const char* pairName);

// Clicks the item in row of a list, with modifiers held.
void ClickItem(QListWidget* list, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// The closing message of a restore of count files.
QString Restored(int count);

// Answers modal dialogs as they open. Each step names the window it expects (its object name,
// such as "TForm4b", or its class, such as "QFileDialog") and acts on it; what every dialog said
// is kept in Seen as "TForm4b: text".
class DialogScript : public QObject {
    Q_OBJECT
public:
    using Action = std::function<void(QWidget&)>;

    DialogScript();
    DialogScript& Then(const QString& window, Action act);
    DialogScript& Yes();      // Confirmation: Yes
    DialogScript& No();       // Confirmation: No
    DialogScript& Close();    // Information: Close
    DialogScript& Note(bool turnOff); // "Important!": optionally tick the box, then Continue

    // Steps left unanswered; a dialog that came with no step left is closed and noted in Seen.
    std::size_t Left() const { return steps_.size(); }
    QStringList Seen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Poll();

    struct Step {
        QString Window;
        Action Act;
    };
    std::deque<Step> steps_;
    QTimer timer_;
    QList<QPointer<QWidget>> answered_;
};

// XDG folders of the tests alone under root (set before the application starts), so that the
// machine's own applications do not decide whether a preview opens; with an image viewer
// registered or not.
void UseTestDesktop(const std::string& root);
void UseImageViewer(bool installed);

// Records the addresses the desktop is asked to open instead of opening them.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    explicit UrlRecorder(const QStringList& schemes);
    ~UrlRecorder() override;
    QList<QUrl> Opened;
public slots:
    void Open(const QUrl& url) { Opened.append(url); }

private:
    QStringList schemes_;
};
