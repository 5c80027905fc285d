// The main window: the drive list, the Find command with its gauge and latest-find views, the
// counts and thumbnails of the finds, the result list, and the title-strip buttons. It drives the
// scans as their host and shows the finds as their view.
#pragma once

#include "discovery/FoundImages.h"
#include "discovery/ScanHost.h"
#include "shell/PumpThrottle.h"
#include "shell/ThumbnailList.h"
#include "shell/skin/SkinnedWindow.h"
#include "volume/Unit0.h"

#include <QString>

#include <memory>
#include <optional>
#include <string_view>

class DeviceMonitor;
class KindTab;
class ParallelAcceptance;
class LinkLabel;
class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QProgressBar;
class QTimer;
class RestoreListener;
class TForm4a;

// Set while a scan, a result-list fill or a restore runs; a confirmed Stop clears it, and the
// running loop then winds up. Commands that would start work, the drive-list refresh and closing
// the window refuse while it is set.
inline bool OperationRunning = false;

class TForm1 : public SkinnedWindow, public ScanHost, public FoundView {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Handlers, by the names the window's events carry.
    void ShowForm();
    void DeviceChange();
    void RefreshDriveList();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void TopButton1Click();
    void TopButton2Click();
    void TopButton3Click();
    void TopButton4Click();
    void TopButton5Click();
    void AdsLabel2Click();
    void TimerEvent();
    void EventsMessage();
    void JPGLabel3Click();
    void GIFLabel3Click();
    void PngLabel3Click();
    void SelectLabelClick();
    void DeselectLabelClick();
    void PreviewItemClick();

    // The result list: every find of one kind as its thumbnail and caption (Unit1ResultList.cpp). The
    // n-th item stands for the n-th entry of the kind's section of FoundList.
    void FillPreviewList(std::string_view section, const ThumbnailList& images);
    void SetUpPreviewList();
    // The ">>>" links and the kind tabs, which are taken away and given back together.
    void EnableViewAll(bool enabled);
    // The kind of the section the list shows; none for an empty list.
    std::optional<ImageKind> PreviewListKind() const;
    // The found-list entry of the item in row; null when there is none.
    const FoundEntry* EntryOfItem(int row) const;

    // ScanHost: the window pumps its own event queue and keeps the gauge.
    void PumpMessages() noexcept override;
    bool OperationRunning() const noexcept override { return ::OperationRunning; }
    int GaugePercent() const noexcept override;
    void AdvanceGauge() noexcept override;
    void AddFoundImage(ImageKinds kinds, MemoryStream& stream, FoundCluster cluster) noexcept override;

    // FoundView: the latest-find views, count labels and thumbnail lists.
    void ShowLatestFind(ImageKind kind, const PixelBitmap& picture) override;
    void ShowCount(ImageKind kind, std::int32_t count) override;
    void AddThumbnail(ImageKind kind, const PixelBitmap& thumbnail) override;
    void ShowSummary(std::int32_t total) override;
    void ResultsEmptied() override;

    QFrame* TopBevel = nullptr;
    QLabel* TopButton1A = nullptr;
    QLabel* TopButton1B = nullptr;
    QLabel* TopButton2A = nullptr;
    QLabel* TopButton2B = nullptr;
    QLabel* TopButton3A = nullptr;
    QLabel* TopButton3B = nullptr;
    QLabel* TopButton4A = nullptr;
    QLabel* TopButton4B = nullptr;
    QLabel* TopButton5A = nullptr;
    QLabel* TopButton5B = nullptr;
    QLabel* DriveLabel = nullptr;
    QComboBox* DriveBox = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Image2 = nullptr;
    QLabel* Image3 = nullptr;
    QLabel* JPGLabel1 = nullptr;
    QLabel* GIFLabel1 = nullptr;
    QLabel* PngLabel1 = nullptr;
    QLabel* JPGLabel2 = nullptr;
    QLabel* GIFLabel2 = nullptr;
    QLabel* PngLabel2 = nullptr;
    LinkLabel* JPGLabel3 = nullptr;
    LinkLabel* GIFLabel3 = nullptr;
    LinkLabel* PngLabel3 = nullptr;
    QLabel* SummaryLabel1 = nullptr;
    QLabel* SummaryLabel2 = nullptr;
    LinkLabel* SelectLabel = nullptr;
    LinkLabel* DeSelectLabel = nullptr;
    QLabel* AdsLabel1 = nullptr;
    LinkLabel* AdsLabel2 = nullptr;
    QListWidget* PreviewList = nullptr;
    // Over the list: the kind tabs, the lit one the kind on show; in its middle, what an empty
    // list of that kind means.
    KindTab* JPGTab = nullptr;
    KindTab* GIFTab = nullptr;
    KindTab* PngTab = nullptr;
    QLabel* EmptyLabel = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* PreviewItem = nullptr;
    QAction* RestoreItem = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QLabel* Button1A = nullptr;
    QLabel* Button1B = nullptr;
    QLabel* Button1Label = nullptr;
    QLabel* Button2A = nullptr;
    QLabel* Button2B = nullptr;
    QLabel* Button2Label = nullptr;
    QLabel* Button3A = nullptr;
    QLabel* Button3B = nullptr;
    QLabel* Button3Label = nullptr;
    QTimer* Timer1 = nullptr;
    RestoreListener* ApplicationEvents1 = nullptr;

    // The 80x80 thumbnails of each kind; the n-th belongs to the key "Image n+1".
    ThumbnailList JpgList;
    ThumbnailList GifList;
    ThumbnailList PngList;
    int BlinkTicks = 0;

    // FoundList with the shared picture objects and bitmaps; released when the window closes.
    std::unique_ptr<FoundImages> Finds;
    // The volume of the last Find that passed its checks: its drive and its layout. Restore and
    // Preview pair them with a descriptor of their own, so they read the volume the finds came
    // from whatever the drive list shows since; a Find that fails its checks leaves them.
    std::string ScannedDrive;
    std::shared_ptr<const VolumeLayout> ScannedLayout;
    // The Information dialog every message of the program goes through; lives with the window.
    std::unique_ptr<TForm4a> Information;

    QString WebSiteAddress;
    QString SupportAddress;
    QString CompanionPageAddress;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateForm();
    void CreateControls();
    void SetTexts();
    void PlaceByLanguage();
    void ConnectHandlers();

    // The steps of a Find around the scan itself.
    void ResetResults();
    void LockWindow();
    void UnlockWindow();
    void ShowEmptyLatestFinds();

    // Opens the file in the desktop's application for its type, or tells the user that there is
    // none, naming the file.
    void OpenOrReport(const QString& path);

    // The kind the list now shows (none after a Find) and whether that kind has no finds.
    void ShowKindOnList(std::optional<ImageKind> kind, bool withoutFinds);

    QLabel* LatestFindView(ImageKind kind) const;
    QLabel* CountLabel(ImageKind kind) const;
    ThumbnailList& Thumbnails(ImageKind kind);

    DeviceMonitor* deviceMonitor_ = nullptr;
    std::optional<ImageKind> previewKind_;   // the kind the result list was last filled with
    // The decoding threads of a running Find; null outside one, or when none could be had.
    ParallelAcceptance* acceptance_ = nullptr;
    PumpThrottle pumpThrottle_;
    bool shownOnce_ = false;
    bool refreshing_ = false;
    bool refreshAgain_ = false;
};
