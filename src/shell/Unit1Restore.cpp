// Restore of the main window: writes the selected finds of the result list into the restore
// folder, with its questions, the "Important!" note, the gauge, Stop, and the closing counts. The
// writing itself is the core's, the same as quillory-cli's: OrderedRestore reads and encodes on
// every core and writes each find as its entry says, in list order, on this thread.
#include "shell/Unit1.h"

#include "platform/Cores.h"
#include "recovery/OrderedRestore.h"
#include "recovery/RestorePlace.h"
#include "recovery/RestoreTally.h"
#include "settings/LanguageFiles.h"
#include "settings/RegUnit.h"
#include "shell/LinkLabel.h"
#include "shell/OperationVolume.h"
#include "shell/dialogs/MessageDialogs.h"
#include "shell/dialogs/MessageText.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QListWidget>
#include <QProgressBar>

#include <algorithm>

namespace {

// More threads than this only cost memory: the writing on this thread sets the pace then.
constexpr int MostRestoringThreads = 64;

// The controls a running restore takes away; the Restore button (now Stop), the result list and
// its menu stay usable.
void EnableCommands(TForm1& form, bool enabled)
{
    form.DriveBox->setEnabled(enabled);
    form.SelectLabel->setEnabled(enabled);
    form.DeSelectLabel->setEnabled(enabled);
    form.SetPairEnabled("Button1", enabled);
    form.SetPairEnabled("Button3", enabled);
    form.EnableViewAll(enabled);
}

// Asks before writing into the volume being scanned: every file written there may take the free
// clusters of pictures not yet recovered.
bool RestoreFolderAccepted(const std::string& scannedDrive)
{
    if (!RestoreFolderIsOnVolume(RestoreFolder, scannedDrive))
        return true;
    return AskConfirmation(LanguageText("File", "Message12",
                                "The restore folder is on the scanned drive: writing there can overwrite pictures "
                                "not yet recovered. Choose a folder on another drive. Restore anyway?"))
        == QLatin1String("Yes");
}

} // namespace

void TForm1::Button2Click()
{
    const QString stopText = LanguageText("Buttons", "Stop", "Stop");
    if (::OperationRunning) {
        if (Button2Label->text() == stopText
            && AskConfirmation(LanguageText("Process", "Message2", "Are you sure you wish to cancel this operation?"))
                   == QLatin1String("Yes"))
            ::OperationRunning = false;
        // The menu's Restore during a scan or a list fill is no Stop: a restore nested in them
        // would read the volume under a scan and end their busy state for them.
        return;
    }

    if (PreviewList->count() == 0)
        return;
    // Asked before the folder is made: making it would already write to the volume.
    if (!RestoreFolderAccepted(ScannedDrive))
        return;
    if (!CreateRestoreFolder(RestoreFolder)) {
        ShowInformation(LanguageText("File", "Message8", "Folder to save restored files does not exist!"));
        return;
    }
    if (AskConfirmation(LanguageText("File", "Message5", "Restore selected files?")) != QLatin1String("Yes"))
        return;
    if (ShowNote)
        ShowImportantNote(this);
    // Every read of the restore goes through one descriptor of the scanned volume.
    std::optional<VolumeSource> source = OpenOperationSource(ScannedDrive);
    if (!source)
        return;
    const OpenVolume volume(std::move(*source), ScannedLayout);

    ProgressBar->setValue(0);
    ProgressBar->show();
    EnableCommands(*this, false);
    SetPairCaption("Button2", stopText);

    // The list never mixes kinds: it shows one section.
    const std::optional<ImageKind> kind = PreviewListKind();
    FindTarget target = FindTarget::IntoFolder(RestoreFolder);
    // Threads read and encode the selected finds ahead; this thread writes each one as the loop
    // reaches it, so a Stop leaves exactly the files of the items before it.
    const int threads = UsableCores(MostRestoringThreads);
    OrderedRestore restore(volume, target, threads > 1 ? threads : 0);
    const auto keepAlive = [] { QCoreApplication::processEvents(); };
    int skipped = 0;
    ::OperationRunning = true;
    const int count = PreviewList->count();
    int ahead = 0;   // the next item the threads may be given
    for (int i = 0; i < count; ++i) {
        QCoreApplication::processEvents();
        // A confirmed Stop ends the writing; what was written is reported below.
        if (!::OperationRunning)
            break;
        if (ProgressBar->value() != i * 100 / count)
            AdvanceGauge();
        // The selection is read as the loop reaches each item: the user may still change it.
        // The threads are given what is selected now; an item deselected meanwhile is passed over.
        const QListWidgetItem* item = PreviewList->item(i);
        if (!kind || !item || !item->isSelected())
            continue;
        const FoundEntry* entry = EntryOfItem(i);
        if (!entry) {
            ++skipped;
            continue;
        }
        for (ahead = std::max(ahead, i); ahead < count && restore.WantsMore(); ++ahead) {
            const QListWidgetItem* next = PreviewList->item(ahead);
            if (next && next->isSelected())
                if (const FoundEntry* nextEntry = EntryOfItem(ahead))
                    restore.ReadAhead(static_cast<std::uint64_t>(ahead), *kind, *nextEntry);
        }
        restore.Write(static_cast<std::uint64_t>(i), *kind, *entry, keepAlive);
    }
    RestoreTally tally = restore.Tally();
    tally.Skipped += skipped;
    ::OperationRunning = false;

    ProgressBar->hide();
    EnableCommands(*this, true);
    SetPairCaption("Button2", LanguageText("Buttons", "Restore", "Restore"));

    ShowInformation(QString::number(tally.Restored) + QLatin1Char(' ') + LanguageText("File", "Message9", "file(s) restored!"));
    if (tally.NotWritten > 0)
        ShowInformation(QString::number(tally.NotWritten) + QLatin1Char(' ')
                        + LanguageText("File", "Message10", "file(s) could not be written!"));
}
