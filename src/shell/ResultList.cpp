// The result list of the main window: "View all" fills it with the finds of one kind as
// thumbnails with their captions, and the two selection links select or clear every item.
#include "shell/Unit1.h"

#include "recovery/ThoroughRestore.h"
#include "recovery/WriteFind.h"
#include "settings/LanguageFiles.h"
#include "shell/dialogs/MessageText.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QIcon>
#include <QListWidget>
#include <QPalette>
#include <QPixmap>

#include <string>
#include <vector>

namespace {

// One cell per find: the 80x80 thumbnail with its caption under it, four cells to a row of the
// 400-pixel list beside its scroll bar.
constexpr QSize PreviewCell{94, 106};

// The keys of section in stored order.
std::vector<std::string> SectionKeys(const FoundList& list, std::string_view section)
{
    std::vector<std::string> keys;
    if (const FoundList::Section* found = list.Find(section)) {
        keys.reserve(found->Entries.size());
        for (const FoundList::Entry& entry : found->Entries)
            keys.push_back(entry.Key);
    }
    return keys;
}

// The item of the key: captioned with the key itself, or for a thorough find with its original
// name made a plain file name (its key when it has none), and the find's kind and number beside.
QListWidgetItem* MakeItem(const std::string& key, const ThoroughFind* find)
{
    if (!find)
        return new QListWidgetItem(QString::fromStdString(key));
    const QString caption = QString::fromStdString(ThoroughFileName(*find));
    auto* item = new QListWidgetItem(caption);
    item->setData(ThoroughKindRole, static_cast<int>(find->Kind));
    item->setData(ThoroughNumberRole, find->Number);
    // A long name is cut short under the thumbnail.
    item->setToolTip(caption);
    return item;
}

// The kind a thorough item carries; none for an item of the default scan.
std::optional<ImageKind> ThoroughKindOfItem(const QListWidgetItem& item)
{
    const QVariant kind = item.data(ThoroughKindRole);
    if (kind.isValid())
        for (ImageKind candidate : AllImageKinds)
            if (static_cast<int>(candidate) == kind.toInt())
                return candidate;
    return std::nullopt;
}

void MakeCurrentWithoutSelecting(QListWidget* list, int row)
{
    list->selectionModel()->setCurrentIndex(list->model()->index(row, 0), QItemSelectionModel::NoUpdate);
}

} // namespace

void TForm1::SetUpPreviewList()
{
    PreviewList->setFlow(QListView::LeftToRight);
    PreviewList->setWrapping(true);
    PreviewList->setGridSize(PreviewCell);
    PreviewList->setUniformItemSizes(true);
    // Every added item asks for a new layout, which the pump after it runs: laid out in batches,
    // each asks only for the first rows, and the fill stays linear in the number of finds.
    PreviewList->setLayoutMode(QListView::Batched);
    PreviewList->setBatchSize(64);
    PreviewList->setWordWrap(false);
    PreviewList->setTextElideMode(Qt::ElideMiddle);
    PreviewList->setSortingEnabled(false);
    PreviewList->setDragEnabled(false);
    // Colours through the palette: a style sheet on the list makes every repaint during a fill
    // several times slower.
    QPalette palette = PreviewList->palette();
    palette.setColor(QPalette::Base, QColor(0x0B, 0x1F, 0x3A));
    palette.setColor(QPalette::Text, QColor(0xE6, 0xF1, 0xFF));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x6D, 0x86, 0xA6));
    palette.setColor(QPalette::Highlight, QColor(0x2F, 0x6C, 0xB3));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    PreviewList->setPalette(palette);
    PreviewList->setFrameShape(QFrame::Box);
}

void TForm1::FillPreviewList(std::string_view section, const ThumbnailList& images)
{
    if (::OperationRunning)
        return;
    PreviewList->clear();
    const std::vector<std::string> keys = SectionKeys(Finds->List(), section);
    if (keys.empty())
        return;

    DriveBox->setEnabled(false);
    SetPairCaption("Button1", LanguageText("Buttons", "Stop", "Stop"));
    SetPairEnabled("Button2", false);
    SetPairEnabled("Button3", false);
    ::OperationRunning = true;

    const std::optional<ImageKind> kind = KindOfSection(section);
    const int count = static_cast<int>(keys.size());
    for (int i = 0; i < count; ++i) {
        QCoreApplication::processEvents();
        // A confirmed Stop ends the adding; what was added stays.
        if (!::OperationRunning)
            break;
        const std::string& key = keys[static_cast<std::size_t>(i)];
        // After a default Find no key has a thorough record.
        auto* item = MakeItem(key, kind ? Thorough.FindByKey(*kind, key) : nullptr);
        // Captions name the finds: they can be neither edited nor dragged.
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        // Keys beyond the thumbnails (a FindList.txt read at start) show their caption alone.
        if (i < images.size())
            item->setIcon(QIcon(QPixmap::fromImage(images[i])));
        PreviewList->addItem(item);
    }

    ::OperationRunning = false;
    DriveBox->setEnabled(true);
    SetPairCaption("Button1", LanguageText("Buttons", "Find", "Find"));
    SetPairEnabled("Button2", true);
    SetPairEnabled("Button3", true);

    if (PreviewList->count() > 0)
        PreviewList->setCurrentRow(0);
}

std::optional<ImageKind> TForm1::PreviewListKind() const
{
    const QListWidgetItem* first = PreviewList->item(0);
    if (!first)
        return std::nullopt;
    if (first->data(ThoroughKindRole).isValid())
        return ThoroughKindOfItem(*first);
    return KindOfCaption(first->text().toStdString());
}

const ThoroughFind* TForm1::ThoroughFindOfItem(const QListWidgetItem& item) const
{
    const std::optional<ImageKind> kind = ThoroughKindOfItem(item);
    const QVariant number = item.data(ThoroughNumberRole);
    if (!kind || !number.isValid())
        return nullptr;
    return Thorough.Find(*kind, number.toInt());
}

void TForm1::JPGLabel3Click()
{
    FillPreviewList("Jpg", JpgList);
}

void TForm1::GIFLabel3Click()
{
    FillPreviewList("Gif", GifList);
}

void TForm1::PngLabel3Click()
{
    FillPreviewList("Png", PngList);
}

void TForm1::SelectLabelClick()
{
    if (::OperationRunning || PreviewList->count() == 0)
        return;
    MakeCurrentWithoutSelecting(PreviewList, 0);
    PreviewList->selectAll();
}

void TForm1::DeselectLabelClick()
{
    if (::OperationRunning || PreviewList->count() == 0)
        return;
    // Item 0 keeps the focus, so the keyboard starts from the top, but nothing stays selected.
    MakeCurrentWithoutSelecting(PreviewList, 0);
    PreviewList->clearSelection();
}
