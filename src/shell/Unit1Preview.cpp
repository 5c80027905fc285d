// Preview of the main window: writes the topmost selected find to the preview file of its kind
// (WriteFind, as Restore writes it) and lets the desktop open it in the viewer for its type.
#include "shell/Unit1.h"

#include "recovery/PreviewFile.h"
#include "recovery/WriteFind.h"
#include "settings/LanguageFiles.h"
#include "settings/RegUnit.h"
#include "shell/OperationVolume.h"
#include "shell/dialogs/MessageDialogs.h"

#include <QFileInfo>
#include <QListWidget>
#include <QThread>

#include <unistd.h>

namespace {

// The selected item nearest the top, or -1.
int FirstSelectedRow(const QListWidget* list)
{
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->isSelected())
            return row;
    return -1;
}

void ReportNotWritten()
{
    ShowInformation(QStringLiteral("1 ") + QString::fromStdString(ReadLanguageText("File", "Message10", "file(s) could not be written!")));
}

} // namespace

void TForm1::PreviewItemClick()
{
    if (::OperationRunning || PreviewList->count() == 0)
        return;
    const int row = FirstSelectedRow(PreviewList);
    if (row < 0)
        return;
    const std::optional<ImageKind> kind = PreviewListKind();
    if (!kind)
        return;
    std::optional<VolumeSource> source = OpenOperationSource(ScannedDrive);
    if (!source)
        return;
    std::optional<OpenVolume> volume(std::in_place, std::move(*source), ScannedLayout);
    const std::string path = PreviewFilePath(TempFolder, *kind);
    if (path.empty()) {
        // A shared temporary folder whose private folder someone else holds: say where, so the
        // user can look.
        ShowInformation(QString::fromStdString(ReadLanguageText("File", "Message13",
                            "The preview was not written: the temporary folder is shared, and your private folder in it is not safe:")
                        + " " + PrivatePreviewFolder(TempFolder)));
        return;
    }
    // The previous picture of this kind goes first, so a find that fails shows nothing stale.
    ::unlink(path.c_str());

    const FoundEntry* entry = EntryOfItem(row);
    FindTarget target = FindTarget::ToFile(path);
    WriteFindWork work;
    const WriteFindResult written
        = entry ? WriteFind(*volume, Finds->Pictures(), *kind, *entry, target, work) : WriteFindResult::Skipped;
    // The viewer needs the file, not the volume.
    volume.reset();
    switch (written) {
    case WriteFindResult::Skipped:
        return;
    case WriteFindResult::WriteFailed:
        ReportNotWritten();
        return;
    case WriteFindResult::Written:
        break;
    }
    // Gives the file system a moment before a viewer in another process reads the file.
    QThread::msleep(800);
    const QString file = QString::fromStdString(path);
    if (QFileInfo::exists(file))
        OpenOrReport(file);
}
