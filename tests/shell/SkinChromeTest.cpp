// The shared chrome: which points drag, which pair is lit, what the outline covers, and that the
// pairs answer clicks and moves on the real widgets.
#include "shell/dialogs/Unit4a.h"
#include "shell/skin/SkinnedWindow.h"

#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cstdlib>

namespace {

HoverState State(std::initializer_list<int> flags)
{
    HoverState state;
    for (int f : flags)
        state.push_back(f != 0);
    return state;
}

void SendMove(QWidget* widget, QPoint at, Qt::MouseButtons buttons = Qt::NoButton)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::NoButton, buttons,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &move);
}

// Presses at `at` (in `pressed`, or in the window's skin when null), drags by (40,25) and
// releases; how far the window moved.
QPoint DragMoves(SkinnedWindow& window, QWidget* pressed, QPoint at)
{
    if (!pressed)
        pressed = window.WndImage;
    window.move(100, 100);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return QPoint(-1, -1);
    const QPoint before = window.pos();
    const QPoint to = pressed->mapToGlobal(at + QPoint(40, 25));
    QTest::mousePress(pressed, Qt::LeftButton, Qt::NoModifier, at);
    QWidget* target = QWidget::mouseGrabber() ? QWidget::mouseGrabber() : pressed;
    SendMove(target, target->mapFromGlobal(to), Qt::LeftButton);
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, target->mapFromGlobal(to));
    return window.pos() - before;
}

QPoint DragMoves(const WindowSkin& layout, QWidget*, QPoint at)
{
    SkinnedWindow window(layout);
    return DragMoves(window, nullptr, at);
}

// The largest difference of two pictures of one size in any colour channel, ignoring the last
// bit that drawing through the window's surface may round differently.
int LargestDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q))});
        }
    return largest <= 1 ? 0 : largest;
}

// Where Qt finds the drawing of a picture for screens of twice the density.
QString TwiceName(const QString& picture)
{
    QString name = picture;
    return name.replace(QStringLiteral(".png"), QStringLiteral("@2x.png"));
}

} // namespace

class SkinChromeTest : public QObject {
    Q_OBJECT

private slots:
    // Every picture a window asks for is compiled in, at the size its place needs, and beside it
    // its drawing for dense screens at exactly twice that size.
    void everyPictureIsInTheResources()
    {
        const auto verify = [](const QString& picture, QSize size) {
            QCOMPARE(QPixmap(picture).size(), size);
            QCOMPARE(QPixmap(TwiceName(picture)).size(), size * 2);
        };
        for (const WindowSkin& layout : AllWindows()) {
            verify(layout.Background, layout.BackgroundSize);
            for (const PairLayout& pair : layout.Pairs) {
                verify(pair.PictureA, pair.Geometry.size());
                verify(pair.PictureB, pair.Geometry.size());
            }
        }
        for (const char* name : {"Check1Off", "Check1On", "Check1OffLit", "Check1OnLit"})
            verify(QStringLiteral(":/skin/TForm4c/%1.png").arg(QLatin1String(name)), QSize(17, 17));
        verify(QStringLiteral(":/skin/common/DropDownArrow.png"), QSize(10, 7));
    }

    // On the screen it is shown on, a window paints the picture drawn for that screen's density,
    // pixel for pixel: at 2x the @2x drawing, not the 1x one blown up. (The program runs this
    // test once more under QT_SCALE_FACTOR=2.)
    void paintsThePictureDrawnForTheScreen()
    {
        SkinnedWindow window(InformationSkin());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const qreal density = window.devicePixelRatioF();
        const QImage shown = window.grab().toImage();
        const QString background = density > 1 ? TwiceName(window.Layout().Background) : window.Layout().Background;
        const QImage drawn = QImage(background).convertToFormat(shown.format());
        QCOMPARE(shown.size(), drawn.size());
        // The badge and the lit-less button lie clear of every text label.
        const QRect badge = QRect(290, 8, 18, 18);
        const QRect inDevicePixels(badge.topLeft() * density, badge.size() * density);
        QCOMPARE(LargestDifference(shown.copy(inDevicePixels), drawn.copy(inDevicePixels)), 0);
    }

    void dragStrip_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<bool>("drags");
        // Main window: both comparisons strict; the title buttons right of 538 stay clickable.
        QTest::newRow("main 100,31") << "TForm1" << QPoint(100, 31) << true;
        QTest::newRow("main 100,32") << "TForm1" << QPoint(100, 32) << false;
        QTest::newRow("main 537,0") << "TForm1" << QPoint(537, 0) << true;
        QTest::newRow("main 538,0") << "TForm1" << QPoint(538, 0) << false;
        QTest::newRow("main 540,10") << "TForm1" << QPoint(540, 10) << false;
        QTest::newRow("options 10,45") << "TForm2" << QPoint(10, 45) << true;
        QTest::newRow("options 10,46") << "TForm2" << QPoint(10, 46) << false;
        QTest::newRow("options 319,0") << "TForm2" << QPoint(319, 0) << true;
        QTest::newRow("about 300,51") << "TForm3a" << QPoint(300, 51) << true;
        QTest::newRow("about 300,52") << "TForm3a" << QPoint(300, 52) << false;
        QTest::newRow("information 20,43") << "TForm4a" << QPoint(20, 43) << true;
        QTest::newRow("information 20,44") << "TForm4a" << QPoint(20, 44) << false;
        QTest::newRow("confirmation 200,43") << "TForm4b" << QPoint(200, 43) << true;
        QTest::newRow("confirmation 200,44") << "TForm4b" << QPoint(200, 44) << false;
        QTest::newRow("note 5,39") << "TForm4c" << QPoint(5, 39) << true;
        QTest::newRow("note 5,40") << "TForm4c" << QPoint(5, 40) << false;
    }

    void dragStrip()
    {
        QFETCH(QString, window);
        QFETCH(QPoint, point);
        QFETCH(bool, drags);
        for (const WindowSkin& layout : AllWindows())
            if (QString::fromStdString(layout.Name) == window)
                QCOMPARE(InDragStrip(layout, point), drags);
    }

    // A press in the strip and a drag moves the window (here by following the pointer, as the
    // offscreen platform has no system move loop); a press just under it does not. Labels drawn
    // on the skin pass the press on: the title drags, the message does not.
    void pressAndDragMovesOnlyFromTheStrip()
    {
        const QPoint followed(40, 25), stayed(0, 0);
        QCOMPARE(DragMoves(MainWindowSkin(), nullptr, QPoint(100, 31)), followed);
        QCOMPARE(DragMoves(MainWindowSkin(), nullptr, QPoint(100, 32)), stayed);
        TForm4a information;
        QCOMPARE(DragMoves(information, information.ActionLabel, QPoint(5, 5)), followed);
        TForm4a again;
        QCOMPARE(DragMoves(again, again.InfoLabel, QPoint(100, 2)), stayed);
    }

    void theTitleButtonsLieRightOfTheStrip()
    {
        SkinnedWindow window(MainWindowSkin());
        QCOMPARE(window.childAt(540, 10), window.Pair("TopButton1").A);
        QVERIFY(!InDragStrip(window.Layout(), QPoint(540, 10)));
    }

    void hoverRule()
    {
        // Over an unlit pair: everything restored, that one lit.
        QCOMPARE(HoverOverPair(State({1, 0, 0}), 2), State({0, 0, 1}));
        // Over the lit pair: nothing changes.
        QCOMPARE(HoverOverPair(State({0, 1, 0}), 1), State({0, 1, 0}));
        // A disabled pair gets no move.
        QCOMPARE(HoverOverPair(State({1, 0, 0}), 1, false), State({1, 0, 0}));
        QCOMPARE(HoverOverSkin(State({0, 1, 0})), State({0, 0, 0}));
    }

    // Options: from Save onto Close the light moves in one step; the skin restores it; a pair
    // stays lit while the pointer is over a plain label; a disabled pair does not light.
    void hoverOnTheRealWidgets()
    {
        SkinnedWindow window(OptionsSkin());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ButtonPair& save = window.Pair("Button2");
        ButtonPair& close = window.Pair("Button3");

        SendMove(save.Label, QPoint(5, 5));
        QCOMPARE(window.Lit(), State({0, 1, 0}));
        QVERIFY(save.A->isHidden() && !save.B->isHidden());

        SendMove(close.A, QPoint(3, 3)); // A is what lies under the pointer until it lights
        QCOMPARE(window.Lit(), State({0, 0, 1}));
        QVERIFY(!save.A->isHidden() && save.B->isHidden());
        QVERIFY(close.A->isHidden() && !close.B->isHidden());

        SendMove(window.WndImage, QPoint(5, 100));
        QCOMPARE(window.Lit(), State({0, 0, 0}));

        window.SetPairEnabled("Button1", false);
        SendMove(window.Pair("Button1").A, QPoint(4, 4));
        QCOMPARE(window.Lit(), State({0, 0, 0}));
        window.SetPairEnabled("Button1", true);
        SendMove(window.Pair("Button1").A, QPoint(4, 4));
        QCOMPARE(window.Lit(), State({1, 0, 0}));
    }

    void clicksOnEveryPartOfThePairRunTheHandler()
    {
        SkinnedWindow window(ConfirmationSkin());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        int clicks = 0;
        window.OnClick("Button2", [&] { ++clicks; });
        ButtonPair& pair = window.Pair("Button2");
        QTest::mouseClick(pair.A, Qt::LeftButton);
        QTest::mouseClick(pair.B, Qt::LeftButton);
        QTest::mouseClick(pair.Label, Qt::LeftButton);
        QCOMPARE(clicks, 3);

        // Released outside the pair: no click. Disabled: no click.
        QTest::mousePress(pair.Label, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QTest::mouseRelease(pair.Label, Qt::LeftButton, Qt::NoModifier, QPoint(5, 200));
        window.SetPairEnabled("Button2", false);
        QTest::mouseClick(pair.Label, Qt::LeftButton);
        QCOMPARE(clicks, 3);
        QCOMPARE(pair.A->cursor().shape(), Qt::PointingHandCursor);
    }

    // The outline follows the artwork: About is drawn 400x231, one pixel taller than its window.
    void roundedOutlineOfAbout()
    {
        const QRegion region = RoundedWindowRegion(QSize(400, 231));
        const QRect bounds = region.boundingRect();
        QCOMPARE(bounds.left(), 1);
        QCOMPARE(bounds.top(), 1);
        QCOMPARE(bounds.x() + bounds.width(), 400);
        QCOMPARE(bounds.y() + bounds.height(), 231);
        for (int x : {0, 1, 200, 399})
            QVERIFY2(!region.contains(QPoint(x, 0)), "row 0 lies outside");
        for (int y : {0, 1, 100, 230})
            QVERIFY2(!region.contains(QPoint(0, y)), "column 0 lies outside");
        QVERIFY(!region.contains(QPoint(1, 1)));   // the corner is cut
        QVERIFY(region.contains(QPoint(2, 1)));
        QVERIFY(region.contains(QPoint(1, 2)));
        QVERIFY(region.contains(QPoint(399, 229)));
        QVERIFY(!region.contains(QPoint(399, 230))); // bottom-right corner cut
        QVERIFY(region.contains(QPoint(398, 230)));

        SkinnedWindow about(AboutSkin());
        QCOMPARE(about.size(), QSize(400, 230));
        QCOMPARE(about.WndImage->pixmap().height(), 231);
        QCOMPARE(about.mask(), region); // from the artwork, not from the window
    }

    void mainWindowHasNoOutline()
    {
        SkinnedWindow main(MainWindowSkin());
        QVERIFY(main.mask().isEmpty());
        QVERIFY(main.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(main.size(), QSize(706, 560));
        QCOMPARE(main.WndImage->geometry(), QRect(0, 0, 706, 560));
    }

    void centresOnTheAvailableScreen()
    {
        SkinnedWindow window(InformationSkin());
        window.CenterOnScreen();
        const QRect area = window.screen()->availableGeometry();
        QVERIFY(qAbs(window.geometry().center().x() - area.center().x()) <= 1);
        QVERIFY(qAbs(window.geometry().center().y() - area.center().y()) <= 1);

        SkinnedWindow main(MainWindowSkin());
        main.move(40, 30);
        window.CenterOver(&main);
        QCOMPARE(window.pos(), QPoint(40 + (706 - 320) / 2, 30 + (560 - 190) / 2));
    }
};

QTEST_MAIN(SkinChromeTest)
#include "SkinChromeTest.moc"
