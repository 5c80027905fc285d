/*
 * Builds the fixed layout of each skinned window (client size, background resource, outline kind,
 * drag strip and button pairs) and holds the pure chrome rules that act on a layout. Dialog fills
 * in what the dialogs share, and each window function then lists its pairs. AllWindows returns all
 * six layouts in one vector. InDragStrip, HoverOverPair, HoverOverSkin and RoundedWindowRegion
 * read only their arguments and keep no state, so they can be called in any order.
 */
#include "shell/skin/WindowSkin.h"

namespace {

QString SkinPath(const std::string& window, const std::string& picture)
{
    // Window "TForm1" and picture "WndImage" give ":/skin/TForm1/WndImage.png". Every picture path
    // in a layout comes from here, so the resources must follow this window/picture pattern.
    return QStringLiteral(":/skin/%1/%2.png").arg(QString::fromStdString(window), QString::fromStdString(picture));
}

PairLayout Pair(const std::string& window, const std::string& name, QRect geometry, bool hasLabel = true)
{
    // Pair "Button1" of "TForm4a" gets ":/skin/TForm4a/Button1A.png" as its normal picture and
    // ":/skin/TForm4a/Button1B.png" as its lit one, both placed at the same geometry.
    return PairLayout{name, geometry, SkinPath(window, name + "A"), SkinPath(window, name + "B"), hasLabel};
}

WindowSkin Dialog(const std::string& name, QSize client, QSize background, int strip)
{
    WindowSkin layout;
    layout.Name = name;
    layout.ClientSize = client;
    layout.Background = SkinPath(name, "WndImage");
    layout.BackgroundSize = background;
    layout.RoundedOutline = true;
    layout.DragStripHeight = strip;
    // Dialogs drag across their whole width. With client width 320, any press left of x 320 and
    // above the strip height qualifies.
    layout.DragStripRight = client.width();
    return layout;
}

} // namespace

WindowSkin MainWindowSkin()
{
    WindowSkin layout;
    layout.Name = "TForm1";
    layout.ClientSize = QSize(706, 560);
    layout.Background = SkinPath(layout.Name, "WndImage");
    layout.BackgroundSize = layout.ClientSize;
    layout.RoundedOutline = false;
    layout.DragStripHeight = 32; // top of TopBevel
    // The strip stops where the title buttons begin. InDragStrip compares strictly, so x 537 drags
    // and x 538, TopButton1's first column, does not.
    layout.DragStripRight = 538; // left of TopButton1A
    // This order is the restore order, and HoverState flags follow it: flag 0 is TopButton1 and
    // flag 5 is Button1. The five title buttons carry no caption label.
    layout.Pairs = {
        Pair(layout.Name, "TopButton1", QRect(538, 4, 30, 22), false),
        Pair(layout.Name, "TopButton2", QRect(566, 4, 30, 22), false),
        Pair(layout.Name, "TopButton3", QRect(595, 4, 30, 22), false),
        Pair(layout.Name, "TopButton4", QRect(624, 4, 30, 22), false),
        Pair(layout.Name, "TopButton5", QRect(654, 5, 36, 22), false),
        Pair(layout.Name, "Button1", QRect(252, 488, 144, 60)),
        Pair(layout.Name, "Button2", QRect(400, 488, 144, 60)),
        Pair(layout.Name, "Button3", QRect(548, 488, 144, 60)),
    };
    return layout;
}

WindowSkin OptionsSkin()
{
    // Taller than the other dialogs: the Thorough search box and its line of explanation need
    // rows of their own under the folder.
    WindowSkin layout = Dialog("TForm2", QSize(320, 250), QSize(320, 250), 46); // top of Label1
    layout.Pairs = {
        Pair(layout.Name, "Button1", QRect(271, 87, 31, 25), false),
        Pair(layout.Name, "Button2", QRect(58, 200, 93, 30)),
        Pair(layout.Name, "Button3", QRect(170, 200, 93, 30)),
    };
    return layout;
}

WindowSkin AboutSkin()
{
    // The artwork is one pixel taller than the window, and the outline follows the artwork.
    WindowSkin layout = Dialog("TForm3a", QSize(400, 230), QSize(400, 231), 52); // top of VersionLabel
    layout.Pairs = {Pair(layout.Name, "Button1", QRect(162, 188, 93, 30))};
    return layout;
}

WindowSkin InformationSkin()
{
    WindowSkin layout = Dialog("TForm4a", QSize(320, 190), QSize(320, 190), 44); // top of InfoLabel
    layout.Pairs = {Pair(layout.Name, "Button1", QRect(114, 140, 93, 30))};
    return layout;
}

WindowSkin ConfirmationSkin()
{
    WindowSkin layout = Dialog("TForm4b", QSize(320, 190), QSize(320, 190), 44); // top of InfoLabel
    layout.Pairs = {
        Pair(layout.Name, "Button1", QRect(58, 140, 93, 30)),
        Pair(layout.Name, "Button2", QRect(170, 140, 93, 30)),
    };
    return layout;
}

WindowSkin NoteSkin()
{
    WindowSkin layout = Dialog("TForm4c", QSize(320, 240), QSize(320, 240), 40);
    layout.Pairs = {Pair(layout.Name, "Button1", QRect(110, 196, 93, 30))};
    return layout;
}

std::vector<WindowSkin> AllWindows()
{
    return {MainWindowSkin(), OptionsSkin(), AboutSkin(), InformationSkin(), ConfirmationSkin(), NoteSkin()};
}

bool InDragStrip(const WindowSkin& layout, QPoint p)
{
    // There is no lower bound, so negative coordinates also count as inside. In the main window
    // (537,31) drags, while (538,10) and (10,32) do not.
    return p.y() < layout.DragStripHeight && p.x() < layout.DragStripRight;
}

HoverState HoverOverPair(const HoverState& lit, std::size_t pair, bool pairEnabled)
{
    // Three cases leave the state unchanged: a disabled pair, an index at or past the end (with
    // three pairs, index 3), or a pair that is already lit.
    if (!pairEnabled || pair >= lit.size() || lit[pair])
        return lit;
    // A fresh all-false vector restores every other pair at once. For example, {true,false,false}
    // with pair 2 becomes {false,false,true}.
    HoverState next(lit.size(), false);
    next[pair] = true;
    return next;
}

HoverState HoverOverSkin(const HoverState& lit)
{
    // Only the size of lit is kept, so the flags stay aligned with the same Pairs.
    return HoverState(lit.size(), false);
}

QRegion RoundedWindowRegion(QSize size)
{
    const int left = 1, top = 1, right = size.width(), bottom = size.height(); // right, bottom exclusive
    // Below 5 pixels in either dimension no corner is cut. A width of 4 gives the plain rectangle
    // covering x 1 to 3.
    if (right - left < 4 || bottom - top < 4)
        return QRegion(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
    // A 4x4 corner ellipse removes the outermost pixel at each corner of the first and last row.
    QRegion region(QRect(left, top + 1, right - left, bottom - top - 2));
    // For 320x190 the middle band covers x 1..319 and y 2..188, and these two rows cover x 2..318
    // at y 1 and y 189. That leaves (1,1), (319,1), (1,189) and (319,189) outside.
    region += QRect(left + 1, top, right - left - 2, 1);
    region += QRect(left + 1, bottom - 1, right - left - 2, 1);
    return region;
}
