// The Find command of the main window: its checks, the reset of the previous results, the lock
// around the scan, the scan's host and view, and the blink of the ">>>" links afterwards.
#include "shell/Unit1.h"

#include "discovery/FindPreparation.h"
#include "discovery/FindRun.h"
#include "discovery/ParallelAcceptance.h"
#include "discovery/ThoroughFinds.h"
#include "platform/Cores.h"
#include "settings/RegUnit.h"
#include "shell/Blink.h"
#include "shell/FindClick.h"
#include "shell/LinkLabel.h"
#include "shell/OperationVolume.h"
#include "shell/PictureImage.h"
#include "shell/dialogs/MessageDialogs.h"
#include "shell/dialogs/MessageText.h"
#include "volume/DriveEntries.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QProgressBar>
#include <QTimer>

namespace {

// More threads than this only cost memory: the reads, not the decoders, set the pace then.
constexpr int MostDecodingThreads = 64;

} // namespace

void TForm1::Button1Click()
{
    const QString stopText = LanguageText("Buttons", "Stop", "Stop");
    switch (ClassifyFindClick(::OperationRunning, Button1Label->text(), stopText)) {
    case FindClick::Ignored:
        return;
    case FindClick::StopRequest:
        if (AskConfirmation(LanguageText("Process", "Message2", "Are you sure you wish to cancel this operation?")) == QLatin1String("Yes"))
            ::OperationRunning = false;
        return;
    case FindClick::Find:
        break;
    }

    if (DriveBox->count() == 0) {
        ShowInformation(LanguageText("Drive", "Message3", "Drive not found!"));
        return;
    }
    // No entry chosen gives an empty name, which no drive has.
    const std::string driveName = DriveNameOfEntry(DriveBox->currentText().toStdString());
    // The preparation and the scan read the drive through one descriptor, held to the scan's end:
    // opened here, or handed out by udisks2 when this user may not open the drive.
    std::optional<VolumeSource> source = OpenOperationSource(driveName);
    if (!source)
        return;
    const PreparedFind prepared = PrepareFind(std::move(*source));
    if (!prepared.Volume) {
        ShowInformation(QString::fromStdString(FindPreparationMessage(prepared.Result)));
        return;
    }
    const OpenVolume& volume = *prepared.Volume;

    ResetResults();
    // Restore and Preview read the finds of this scan from this volume, with this layout.
    ScannedDrive = volume.DriveName();
    ScannedLayout = volume.SharedLayout();
    for (const ImageKind kind : {ImageKind::Jpg, ImageKind::Gif, ImageKind::Png})
        Thumbnails(kind).KeepOffDrive(ScannedDrive);
    LockWindow();
    ::OperationRunning = true;
    pumpThrottle_.Reset();
    // Runs are read ahead and candidates decode on every core while this thread walks, pumps and
    // records them in order: the finds and what the window shows of them are those of one thread.
    const int threads = UsableCores(MostDecodingThreads);
    if (ThoroughSearch) {
        RunThoroughFind(volume, *this, *Finds, threads);
    } else {
        ParallelAcceptance acceptance(*Finds, threads > 1 ? threads : 0);
        acceptance_ = acceptance.Running() ? &acceptance : nullptr;
        RunPreparedFind(volume, *this, acceptance_ != nullptr);
        // What was offered before a Stop is still recorded, as one thread would have.
        acceptance.Finish([this] { PumpMessages(); });
        acceptance_ = nullptr;
    }
    ::OperationRunning = false;
    for (const ImageKind kind : {ImageKind::Jpg, ImageKind::Gif, ImageKind::Png})
        Thumbnails(kind).FinishPacking();
    UnlockWindow();
    // The finds stay; only the views of the latest ones go back to empty squares.
    ShowEmptyLatestFinds();
    BlinkTicks = 0;
    Timer1->start();
}

void TForm1::ResetResults()
{
    Image1->clear();
    JPGLabel2->setText(QStringLiteral("0"));
    Image2->clear();
    GIFLabel2->setText(QStringLiteral("0"));
    Image3->clear();
    PngLabel2->setText(QStringLiteral("0"));
    SummaryLabel2->setText(QStringLiteral("0"));
    ShowEmptyLatestFinds();
    EnableViewAll(false);
    PreviewList->clear();
    ShowKindOnList(std::nullopt, false);
    previewKind_.reset();
    PreviewList->setEnabled(false);
    // Empties FoundList and the counters; the thumbnail lists follow through ResultsEmptied.
    Finds->Reset();
    ProgressBar->setValue(0);
    ProgressBar->show();
}

void TForm1::LockWindow()
{
    DriveBox->setEnabled(false);
    SelectLabel->setEnabled(false);
    DeSelectLabel->setEnabled(false);
    SetPairCaption("Button1", LanguageText("Buttons", "Stop", "Stop"));
    SetPairEnabled("Button2", false);
    SetPairEnabled("Button3", false);
}

void TForm1::UnlockWindow()
{
    ProgressBar->hide();
    DriveBox->setEnabled(true);
    SelectLabel->setEnabled(true);
    DeSelectLabel->setEnabled(true);
    SetPairCaption("Button1", LanguageText("Buttons", "Find", "Find"));
    SetPairEnabled("Button2", true);
    SetPairEnabled("Button3", true);
    EnableViewAll(true);
    PreviewList->setEnabled(true);
}

void TForm1::ShowEmptyLatestFinds()
{
    const QPixmap empty = QPixmap::fromImage(EmptyViewImage(LatestFindViewSide));
    Image1->setPixmap(empty);
    Image2->setPixmap(empty);
    Image3->setPixmap(empty);
}

void TForm1::TimerEvent()
{
    const BlinkStep step = NextBlinkStep(BlinkTicks);
    BlinkTicks = step.Ticks;
    if (!step.TimerOn) {
        Timer1->stop();
        return;
    }
    JPGLabel3->setVisible(step.LinksVisible);
    GIFLabel3->setVisible(step.LinksVisible);
    PngLabel3->setVisible(step.LinksVisible);
}

void TForm1::PumpMessages() noexcept
{
    // The scans ask at every cluster; the decoded finds are recorded, like the events handled,
    // only as often as the window can show them, which keeps the step to a clock read.
    if (!pumpThrottle_.Due(PumpThrottle::Clock::now()))
        return;
    if (acceptance_)
        acceptance_->RecordReady();
    QCoreApplication::processEvents();
}

int TForm1::GaugePercent() const noexcept
{
    return ProgressBar->value();
}

void TForm1::AdvanceGauge() noexcept
{
    if (ProgressBar->value() < ProgressBar->maximum())
        ProgressBar->setValue(ProgressBar->value() + 1);
}

void TForm1::AddFoundImage(ImageKinds kinds, MemoryStream& stream, FoundCluster cluster) noexcept
{
    if (acceptance_)
        acceptance_->Offer(kinds, stream, cluster, [this] { PumpMessages(); });
    else
        Finds->AddFoundImage(kinds, stream, cluster);
}

QLabel* TForm1::LatestFindView(ImageKind kind) const
{
    QLabel* const views[] = {Image1, Image2, Image3};
    return views[static_cast<int>(kind)];
}

QLabel* TForm1::CountLabel(ImageKind kind) const
{
    QLabel* const labels[] = {JPGLabel2, GIFLabel2, PngLabel2};
    return labels[static_cast<int>(kind)];
}

ThumbnailList& TForm1::Thumbnails(ImageKind kind)
{
    ThumbnailList* const lists[] = {&JpgList, &GifList, &PngList};
    return *lists[static_cast<int>(kind)];
}

void TForm1::ShowLatestFind(ImageKind kind, const PixelBitmap& picture)
{
    LatestFindView(kind)->setPixmap(QPixmap::fromImage(LatestFindViewImage(picture, LatestFindViewSide)));
}

void TForm1::ShowCount(ImageKind kind, std::int32_t count)
{
    CountLabel(kind)->setText(QString::number(count));
}

void TForm1::AddThumbnail(ImageKind kind, const PixelBitmap& thumbnail)
{
    Thumbnails(kind).append(ToQImage(thumbnail));
}

void TForm1::ShowSummary(std::int32_t total)
{
    SummaryLabel2->setText(QString::number(total));
}

void TForm1::ResultsEmptied()
{
    JpgList.clear();
    GifList.clear();
    PngList.clear();
}
