#include "ResultListTest.h"

#include "BrowseSupport.h"

#include "shell/KindTab.h"
#include "shell/LinkLabel.h"
#include "shell/ThumbnailDelegate.h"
#include "shell/Unit1.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include <fstream>

namespace {

QColor ThumbnailColour(int index)
{
    return QColor::fromHsv((index * 37) % 360, 200, 220);
}

QList<int> SelectedRows(const QListWidget* list)
{
    QList<int> rows;
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->isSelected())
            rows.append(row);
    return rows;
}

void ClickLink(LinkLabel* link)
{
    QTest::mouseClick(link, Qt::LeftButton, Qt::NoModifier, QPoint(link->width() / 2, link->height() / 2));
}

// Which of the JPG, GIF and PNG tabs are lit.
QList<bool> LitTabs(const TForm1& form)
{
    return {form.JPGTab->Lit(), form.GIFTab->Lit(), form.PngTab->Lit()};
}

// Runs act once, from the fill's message pump, as soon as the list holds an item: a Stop pressed
// then has something to keep, however slow the machine.
void OnceTheListFills(QListWidget* list, QTimer& poll, std::function<void()> act)
{
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, list, [list, &poll, act] {
        if (list->count() == 0)
            return;
        poll.stop();
        act();
    });
    poll.start();
}

QStringList ShownCaptions(const QListWidget* list)
{
    QStringList captions;
    for (int row = 0; row < list->count(); ++row)
        captions.append(list->item(row)->text());
    return captions;
}

} // namespace

void ResultListTest::init()
{
    form_ = std::make_unique<TForm1>();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
}

void ResultListTest::cleanup()
{
    ::OperationRunning = false;
    form_.reset();
}

void ResultListTest::GiveFinds(int keys, int thumbnails, bool withPng)
{
    const std::string path = FreshFolder("findlist") + "/FindList.txt";
    {
        std::ofstream out(path);
        out << "[Jpg]\n";
        for (int i = 1; i <= keys; ++i)
            out << "Image " << i << ".jpg=" << 100 + i << "\n";
        if (withPng)
            out << "[Png]\nImage 1.png=7\nImage 2.png=9\n";
    }
    form_->Finds->SetView(nullptr);
    form_->Finds = std::make_unique<FoundImages>(path, form_.get());
    form_->JpgList.clear();
    for (int i = 0; i < thumbnails; ++i) {
        QImage thumbnail(80, 80, QImage::Format_RGB32);
        thumbnail.fill(ThumbnailColour(i));
        form_->JpgList.append(thumbnail);
    }
}

void ResultListTest::fillShowsEveryFindWithItsThumbnail()
{
    // Five keys but three thumbnails, as when FindList.txt was read at start.
    GiveFinds(5, 3);
    ClickLink(form_->JPGLabel3);

    QListWidget* list = form_->PreviewList;
    QCOMPARE(list->count(), 5);
    for (int i = 0; i < 5; ++i) {
        const QListWidgetItem* item = list->item(i);
        QCOMPARE(item->text(), QStringLiteral("Image %1.jpg").arg(i + 1));
        QVERIFY2(!(item->flags() & Qt::ItemIsEditable), "captions name the finds and cannot be edited");
        if (i < 3)
            QCOMPARE(item->icon().pixmap(80, 80).toImage().pixel(40, 40), ThumbnailColour(i).rgb());
        else
            QVERIFY(item->icon().isNull());
    }
    QCOMPARE(list->viewMode(), QListView::IconMode);
    QCOMPARE(list->currentRow(), 0);
    QCOMPARE(SelectedRows(list), QList<int>({0}));
    // The busy state is over.
    QVERIFY(!::OperationRunning);
    QCOMPARE(form_->Button1Label->text(), QStringLiteral("Find"));
    QVERIFY(form_->DriveBox->isEnabled());
    QVERIFY(form_->Button2A->isEnabled());
    QVERIFY(form_->Button3Label->isEnabled());

    // Editing a caption is not offered.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_F2);
    QVERIFY(!list->findChild<QLineEdit*>());
}

void ResultListTest::selectionByMouseKeyboardAndLinks()
{
    GiveFinds(5, 5);
    ClickLink(form_->JPGLabel3);
    QListWidget* list = form_->PreviewList;

    ClickItem(list, 1);
    QCOMPARE(SelectedRows(list), QList<int>({1}));
    ClickItem(list, 3, Qt::ControlModifier);
    QCOMPARE(SelectedRows(list), QList<int>({1, 3}));
    ClickItem(list, 4, Qt::ShiftModifier); // extends from the Ctrl-clicked item
    QCOMPARE(SelectedRows(list), QList<int>({1, 3, 4}));
    list->setFocus();
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(SelectedRows(list), QList<int>({0, 1, 2, 3, 4}));

    ClickLink(form_->DeSelectLabel);
    QCOMPARE(SelectedRows(list), QList<int>());
    QCOMPARE(list->currentRow(), 0); // item 0 keeps the focus, unselected

    ClickItem(list, 2);
    ClickLink(form_->SelectLabel);
    QCOMPARE(SelectedRows(list), QList<int>({0, 1, 2, 3, 4}));
    QCOMPARE(list->currentRow(), 0);
}

void ResultListTest::viewAllOfAKindWithoutFindsEmptiesTheList()
{
    GiveFinds(4, 4);
    ClickLink(form_->JPGLabel3);
    QCOMPARE(form_->PreviewList->count(), 4);

    QVERIFY(!form_->EmptyLabel->isVisible());

    ClickLink(form_->GIFLabel3);
    QCOMPARE(form_->PreviewList->count(), 0);
    QCOMPARE(form_->Button1Label->text(), QStringLiteral("Find"));
    QVERIFY(form_->DriveBox->isEnabled());
    QVERIFY(form_->Button2A->isEnabled());
    QVERIFY(!::OperationRunning);
    // The list says so in its middle, and the kind's tab is lit all the same.
    QVERIFY(form_->EmptyLabel->isVisible());
    QCOMPARE(form_->EmptyLabel->text(), QStringLiteral("No GIF pictures found"));
    QCOMPARE(form_->EmptyLabel->geometry().center(), form_->PreviewList->rect().center());
    QCOMPARE(LitTabs(*form_), QList<bool>({false, true, false}));

    // Through its tab the same; a kind with finds takes the words away again.
    ClickLink(form_->PngTab);
    QCOMPARE(form_->EmptyLabel->text(), QStringLiteral("No PNG pictures found"));
    ClickLink(form_->JPGTab);
    QCOMPARE(form_->PreviewList->count(), 4);
    QVERIFY(!form_->EmptyLabel->isVisible());
    ClickLink(form_->GIFTab);
    QVERIFY(form_->EmptyLabel->isVisible());

    // The links do nothing on an empty list.
    ClickLink(form_->SelectLabel);
    ClickLink(form_->DeSelectLabel);
    QCOMPARE(form_->PreviewList->count(), 0);
}

void ResultListTest::kindTabsShowTheirKindAsTheLinksDo()
{
    GiveFinds(4, 4, true);
    QListWidget* list = form_->PreviewList;
    QCOMPARE(LitTabs(*form_), QList<bool>({false, false, false}));

    ClickLink(form_->PngTab);
    QCOMPARE(ShownCaptions(list), QStringList({"Image 1.png", "Image 2.png"}));
    QCOMPARE(SelectedRows(list), QList<int>({0}));
    QCOMPARE(LitTabs(*form_), QList<bool>({false, false, true}));
    QCOMPARE(form_->Button1Label->text(), QStringLiteral("Find"));
    QVERIFY(!::OperationRunning);

    ClickLink(form_->JPGTab);
    QCOMPARE(list->count(), 4);
    QCOMPARE(LitTabs(*form_), QList<bool>({true, false, false}));
    // A link lights its kind's tab too.
    ClickLink(form_->PngLabel3);
    QCOMPARE(LitTabs(*form_), QList<bool>({false, false, true}));

    // While an operation runs a tab does nothing, as a link does nothing.
    ::OperationRunning = true;
    ClickLink(form_->JPGTab);
    QCOMPARE(ShownCaptions(list), QStringList({"Image 1.png", "Image 2.png"}));
    QCOMPARE(LitTabs(*form_), QList<bool>({false, false, true}));
    ::OperationRunning = false;

    // A Stop during a fill started from a tab ends it as during a fill started from the link.
    GiveFinds(20000, 0);
    DialogScript script;
    script.Yes();
    QTimer poll;
    OnceTheListFills(list, poll, [&] { ClickPair(form_.get(), "Button1"); });
    ClickLink(form_->JPGTab);
    QCOMPARE(script.Left(), 0u);
    QVERIFY(list->count() > 0 && list->count() < 20000);
    QCOMPARE(LitTabs(*form_), QList<bool>({true, false, false}));
    QVERIFY(!form_->EmptyLabel->isVisible());
}

void ResultListTest::selectedFindsAreDrawnApart()
{
    // Six finds: one row of four, and the second row with two cells left empty.
    GiveFinds(6, 6);
    ClickLink(form_->JPGLabel3);
    QListWidget* list = form_->PreviewList;
    ClickLink(form_->SelectLabel);
    QCOMPARE(SelectedRows(list).size(), 6);
    QCOMPARE(list->currentRow(), 0);

    const QImage drawn = list->viewport()->grab().toImage();
    const QRect first = list->visualItemRect(list->item(0));
    const QRect second = list->visualItemRect(list->item(1));
    QCOMPARE(second.left(), first.right() + 1);
    const QRgb empty = drawn.pixel(list->visualItemRect(list->item(5)).translated(first.width() * 2, 0).center());
    const int y = first.center().y();
    const int inset = ThumbnailDelegate::Gap + 1;
    // Between two selected finds the list shows through; each is its own highlight.
    QCOMPARE(drawn.pixel(first.right() - 1, y), empty);
    QCOMPARE(drawn.pixel(second.left() + 1, y), empty);
    QCOMPARE(drawn.pixel(second.left() + inset + 2, y), ThumbnailDelegate::Selected.rgb());
    // The current find carries its ring; the other selected ones do not.
    QCOMPARE(drawn.pixel(first.left() + inset, y), ThumbnailDelegate::CurrentRingSelected.rgb());
    QCOMPARE(drawn.pixel(second.left() + inset, y), ThumbnailDelegate::Selected.rgb());

    // Unselected, the current find still shows where the keyboard is.
    ClickLink(form_->DeSelectLabel);
    const QImage cleared = list->viewport()->grab().toImage();
    QCOMPARE(cleared.pixel(first.left() + inset, y), ThumbnailDelegate::CurrentRing.rgb());
    QCOMPARE(cleared.pixel(second.left() + inset, y), empty);
}

void ResultListTest::refusedWhileAnOperationRuns()
{
    GiveFinds(4, 4, true);
    ClickLink(form_->JPGLabel3);
    ::OperationRunning = true;
    ClickLink(form_->PngLabel3);
    ClickLink(form_->SelectLabel);
    QCOMPARE(form_->PreviewList->count(), 4);
    QCOMPARE(form_->PreviewList->item(0)->text(), QStringLiteral("Image 1.jpg"));
    QCOMPARE(SelectedRows(form_->PreviewList), QList<int>({0}));
    ::OperationRunning = false;

    ClickLink(form_->PngLabel3);
    QCOMPARE(form_->PreviewList->count(), 2);
    QCOMPARE(form_->PreviewList->item(1)->text(), QStringLiteral("Image 2.png"));
}

void ResultListTest::stopDuringAFillKeepsWhatWasAdded()
{
    constexpr int keys = 20000;
    GiveFinds(keys, keys);
    QString buttonDuringFill;
    DialogScript script;
    script.Yes();
    QTimer poll;
    OnceTheListFills(form_->PreviewList, poll, [&] {
        buttonDuringFill = form_->Button1Label->text();
        // The menu's Restore is no Stop of a fill and starts no restore inside it.
        form_->RestoreItem->trigger();
        ClickPair(form_.get(), "Button1");
    });
    ClickLink(form_->JPGLabel3);

    QCOMPARE(buttonDuringFill, QStringLiteral("Stop"));
    QCOMPARE(script.Left(), 0u);
    QCOMPARE(script.Seen.size(), 1);
    QVERIFY(script.Seen.first().endsWith("Are you sure you wish to cancel this operation?"));
    const int added = form_->PreviewList->count();
    QVERIFY2(added > 0 && added < keys, qPrintable(QString::number(added)));
    QCOMPARE(form_->PreviewList->item(added - 1)->text(), QStringLiteral("Image %1.jpg").arg(added));
    QVERIFY(!::OperationRunning);
    QCOMPARE(form_->Button1Label->text(), QStringLiteral("Find"));
    QVERIFY(form_->DriveBox->isEnabled());
    QCOMPARE(SelectedRows(form_->PreviewList), QList<int>({0}));
}
