#include "ResultListTest.h"

#include "BrowseSupport.h"

#include "shell/LinkLabel.h"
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

    ClickLink(form_->GIFLabel3);
    QCOMPARE(form_->PreviewList->count(), 0);
    QCOMPARE(form_->Button1Label->text(), QStringLiteral("Find"));
    QVERIFY(form_->DriveBox->isEnabled());
    QVERIFY(form_->Button2A->isEnabled());
    QVERIFY(!::OperationRunning);

    // The links do nothing on an empty list.
    ClickLink(form_->SelectLabel);
    ClickLink(form_->DeSelectLabel);
    QCOMPARE(form_->PreviewList->count(), 0);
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
    QTimer::singleShot(30, form_.get(), [&] {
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
