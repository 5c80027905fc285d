// Helpers of the main-window tests (the photo volumes and scratch folders are the shared ones of
// tests/support): the damaged volumes, quillory-cli's finds to compare
// with, loop devices (root only), the language setting, and answers to modal dialogs.
#pragma once

#include "shell/Unit1.h"
#include "support/PhotoVolumes.h"
#include "support/Scratch.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>

// The folder of the small real volumes of make_volumes.sh (built on first use).
QString SmallVolumeFolder();

// "Section\tKey\tCluster" lines: what quillory-cli find reports for source in the order of
// discovery, and what the window holds in FoundList, section by section in key order.
// jobs: quillory-cli's --jobs, its own default when empty.
QStringList CliFinds(const QString& source, const QString& jobs = {});
QStringList WindowFinds(const TForm1& form);

// The Language setting the next window reads at its creation.
void UseLanguage(int languageNumber);

// Makes the drive list hold exactly these entries, the first one chosen.
void SetDriveEntries(TForm1& form, const QStringList& entries);

// Presses the pair's A picture (or its caption when it has one), as a mouse click does.
void ClickPair(SkinnedWindow& window, std::string_view pair);

// Waits for the next message dialog to run modally, keeps its message and presses the pair
// ("Button1": Close or Yes, "Button2": No). The text stays empty while no dialog came.
std::shared_ptr<QString> AnswerNextDialog(const char* pair);

// Runs action at the first message pump of the next scan (the Find started right after this
// call), or after a few hundred idle pumps when no scan comes.
void AtNextPump(std::function<void()> action, int attempts = 200);

// A read-only loop device over an image file, detached when it goes out of scope. Needs root.
class LoopDevice {
public:
    explicit LoopDevice(const QString& image);
    ~LoopDevice();
    LoopDevice(const LoopDevice&) = delete;
    LoopDevice& operator=(const LoopDevice&) = delete;

    const QString& Path() const { return path_; }   // "" when it could not be attached

private:
    QString path_;
};

bool RunningAsRoot();
