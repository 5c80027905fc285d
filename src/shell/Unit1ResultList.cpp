// The result list of the main window: "View all" fills it with the finds of one kind as
// thumbnails with their captions, and the two selection links select or clear every item.
#include "shell/Unit1.h"

#include "recovery/ThoroughRestore.h"
#include "recovery/WriteFind.h"
#include "settings/LanguageFiles.h"
#include "shell/KindTab.h"
#include "shell/LinkLabel.h"
#include "shell/ThumbnailDelegate.h"
#include "shell/dialogs/MessageText.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QListWidget>
#include <QPalette>

#include <string>
#include <vector>

namespace {

// One cell per find: the 80x80 thumbnail with its caption under it, four cells to a row of the
// 400-pixel list beside its scroll bar.
constexpr QSize PreviewCell{94, 106};

// What an item shows of a find: its caption, and whether that is a name of the find's own
// rather than its key.
struct ItemText {
    std::string Caption;
    bool OwnName = false;
};

// The items of section, in stored order.
std::vector<ItemText> SectionItems(const FoundList& list, std::string_view section)
{
    std::vector<ItemText> items;
    if (const FoundList::Section* found = list.Find(section)) {
        items.reserve(found->Entries.size());
        for (const FoundList::Entry& entry : found->Entries) {
            // An original name shows its control characters visibly, as written out it loses them.
            std::string caption = entry.Thorough ? ThoroughCaption(*entry.Thorough, entry.Key) : entry.Key;
            const bool own = caption != entry.Key;
            items.push_back({std::move(caption), own});
        }
    }
    return items;
}

QListWidgetItem* MakeItem(const ItemText& text)
{
    const QString caption = QString::fromStdString(text.Caption);
    auto* item = new QListWidgetItem(caption);
    // A name of the find's own (an original name) may be long, and is cut short under the thumbnail.
    if (text.OwnName)
        item->setToolTip(caption);
    return item;
}

// What the list says in its middle when the kind on show has no finds.
QString NoFindsText(ImageKind kind)
{
    switch (kind) {
    case ImageKind::Jpg: return LanguageText("Process", "NoJPG", "No JPG pictures found");
    case ImageKind::Gif: return LanguageText("Process", "NoGIF", "No GIF pictures found");
    case ImageKind::Png: return LanguageText("Process", "NoPNG", "No PNG pictures found");
    }
    return {};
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
    PreviewList->setItemDelegate(new ThumbnailDelegate(PreviewCell, PreviewList));
}

void TForm1::EnableViewAll(bool enabled)
{
    JPGLabel3->setEnabled(enabled);
    GIFLabel3->setEnabled(enabled);
    PngLabel3->setEnabled(enabled);
    JPGTab->setEnabled(enabled);
    GIFTab->setEnabled(enabled);
    PngTab->setEnabled(enabled);
}

void TForm1::ShowKindOnList(std::optional<ImageKind> kind, bool withoutFinds)
{
    JPGTab->SetLit(kind == ImageKind::Jpg);
    GIFTab->SetLit(kind == ImageKind::Gif);
    PngTab->SetLit(kind == ImageKind::Png);
    if (kind && withoutFinds)
        EmptyLabel->setText(NoFindsText(*kind));
    EmptyLabel->setVisible(kind && withoutFinds);
}

void TForm1::FillPreviewList(std::string_view section, const ThumbnailList& images)
{
    if (::OperationRunning)
        return;
    PreviewList->clear();
    previewKind_.reset();
    const std::vector<ItemText> items = SectionItems(Finds->List(), section);
    const std::optional<ImageKind> kind = KindOfSection(section);
    ShowKindOnList(kind, items.empty());
    if (items.empty())
        return;
    previewKind_ = kind;

    DriveBox->setEnabled(false);
    SetPairCaption("Button1", LanguageText("Buttons", "Stop", "Stop"));
    SetPairEnabled("Button2", false);
    SetPairEnabled("Button3", false);
    ::OperationRunning = true;

    const int count = static_cast<int>(items.size());
    for (int i = 0; i < count; ++i) {
        QCoreApplication::processEvents();
        // A confirmed Stop ends the adding; what was added stays.
        if (!::OperationRunning)
            break;
        auto* item = MakeItem(items[static_cast<std::size_t>(i)]);
        // Captions name the finds: they can be neither edited nor dragged.
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        // Keys beyond the thumbnails (a FindList.txt read at start) show their caption alone.
        if (i < images.size())
            item->setIcon(images.Icon(i));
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
    if (PreviewList->count() == 0)
        return std::nullopt;
    return previewKind_;
}

const FoundEntry* TForm1::EntryOfItem(int row) const
{
    const std::optional<ImageKind> kind = PreviewListKind();
    if (!kind || row < 0 || row >= PreviewList->count())
        return nullptr;
    const FoundList::Section* section = Finds->List().Find(SectionName(*kind));
    if (!section || static_cast<std::size_t>(row) >= section->Entries.size())
        return nullptr;
    return &section->Entries[static_cast<std::size_t>(row)];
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
