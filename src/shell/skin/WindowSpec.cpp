/*
 * Describes each skinned window as a WindowSpec (client size, background resource, outline kind,
 * drag strip and button pairs) and provides the pure chrome rules that act on one. Each window
 * function either starts from Dialog or sets every field itself, then lists its pairs.
 * AllWindowSpecs returns all six specs in one vector. The rule functions read only their arguments
 * and keep no state.
 */
#include "shell/skin/WindowSpec.h"

namespace {

QString SkinPath(const std::string& window, const std::string& picture)
{
    // Window "TForm2" and picture "Button1A" make ":/skin/TForm2/Button1A.png".
    return QStringLiteral(":/skin/%1/%2.png").arg(QString::fromStdString(window), QString::fromStdString(picture));
}

PairSpec Pair(const std::string& window, const std::string& name, QRect geometry, bool hasLabel = true)
{
    // Both pictures share the geometry; only the final letter differs, A for normal and B for lit.
    return PairSpec{name, geometry, SkinPath(window, name + "A"), SkinPath(window, name + "B"), hasLabel};
}

WindowSpec Dialog(const std::string& name, QSize client, QSize background, int strip)
{
    WindowSpec spec;
    spec.Name = name;
    spec.ClientSize = client;
    spec.Background = SkinPath(name, "WndImage");
    spec.BackgroundSize = background;
    spec.RoundedOutline = true;
    spec.DragStripHeight = strip;
    // Every dialog drags across its whole width; only the strip height varies from dialog to
    // dialog.
    spec.DragStripRight = client.width();
    return spec;
}

} // namespace

WindowSpec MainWindowSpec()
{
    WindowSpec spec;
    spec.Name = "TForm1";
    spec.ClientSize = QSize(706, 560);
    spec.Background = SkinPath(spec.Name, "WndImage");
    spec.BackgroundSize = spec.ClientSize;
    spec.RoundedOutline = false;
    spec.DragStripHeight = 32; // top of TopBevel
    // x 538 is TopButton1's left edge. Because the test is strict, the last column that drags is
    // 537.
    spec.DragStripRight = 538; // left of TopButton1A
    // This is the restore order: HoverState flag i belongs to Pairs[i], so reordering here changes
    // which flag lights which button.
    spec.Pairs = {
        Pair(spec.Name, "TopButton1", QRect(538, 4, 30, 22), false),
        Pair(spec.Name, "TopButton2", QRect(566, 4, 30, 22), false),
        Pair(spec.Name, "TopButton3", QRect(595, 4, 30, 22), false),
        Pair(spec.Name, "TopButton4", QRect(624, 4, 30, 22), false),
        Pair(spec.Name, "TopButton5", QRect(654, 5, 36, 22), false),
        Pair(spec.Name, "Button1", QRect(252, 488, 144, 60)),
        Pair(spec.Name, "Button2", QRect(400, 488, 144, 60)),
        Pair(spec.Name, "Button3", QRect(548, 488, 144, 60)),
    };
    return spec;
}

WindowSpec OptionsSpec()
{
    // Strip height 46 with width 320 means a press at (319,45) drags and one at (100,46) does not.
    WindowSpec spec = Dialog("TForm2", QSize(320, 190), QSize(320, 190), 46); // top of Label1
    spec.Pairs = {
        Pair(spec.Name, "Button1", QRect(271, 87, 31, 25), false),
        Pair(spec.Name, "Button2", QRect(58, 138, 93, 30)),
        Pair(spec.Name, "Button3", QRect(170, 138, 93, 30)),
    };
    return spec;
}

WindowSpec AboutSpec()
{
    // The artwork is one pixel taller than the window, and the outline follows the artwork.
    WindowSpec spec = Dialog("TForm3a", QSize(400, 230), QSize(400, 231), 52); // top of VersionLabel
    spec.Pairs = {Pair(spec.Name, "Button1", QRect(162, 188, 93, 30))};
    return spec;
}

WindowSpec InformationSpec()
{
    WindowSpec spec = Dialog("TForm4a", QSize(320, 190), QSize(320, 190), 44); // top of InfoLabel
    spec.Pairs = {Pair(spec.Name, "Button1", QRect(114, 140, 93, 30))};
    return spec;
}

WindowSpec ConfirmationSpec()
{
    WindowSpec spec = Dialog("TForm4b", QSize(320, 190), QSize(320, 190), 44); // top of InfoLabel
    spec.Pairs = {
        Pair(spec.Name, "Button1", QRect(58, 140, 93, 30)),
        Pair(spec.Name, "Button2", QRect(170, 140, 93, 30)),
    };
    return spec;
}

WindowSpec NoteSpec()
{
    WindowSpec spec = Dialog("TForm4c", QSize(320, 240), QSize(320, 240), 40);
    spec.Pairs = {Pair(spec.Name, "Button1", QRect(110, 196, 93, 30))};
    return spec;
}

std::vector<WindowSpec> AllWindowSpecs()
{
    return {MainWindowSpec(), OptionsSpec(), AboutSpec(), InformationSpec(), ConfirmationSpec(), NoteSpec()};
}

bool InDragStrip(const WindowSpec& spec, QPoint p)
{
    // Both comparisons are strict and there is no lower bound, so negative coordinates also count
    // as inside.
    return p.y() < spec.DragStripHeight && p.x() < spec.DragStripRight;
}

HoverState HoverOverPair(const HoverState& lit, std::size_t pair, bool pairEnabled)
{
    // The state stays as it is for a disabled pair, an index not below the size, or a pair that is
    // already lit. Moving over a lit pair again therefore changes nothing.
    if (!pairEnabled || pair >= lit.size() || lit[pair])
        return lit;
    // Starting from all false restores every other pair at once. For example, {false,true} with
    // pair 0 becomes {true,false}.
    HoverState next(lit.size(), false);
    next[pair] = true;
    return next;
}

HoverState HoverOverSkin(const HoverState& lit)
{
    // Only the size is taken from lit, so the result lines up with the same Pairs.
    return HoverState(lit.size(), false);
}

QRegion RoundedWindowRegion(QSize size)
{
    const int left = 1, top = 1, right = size.width(), bottom = size.height(); // right, bottom exclusive
    // Widths or heights under 5 skip the corner cuts and return the rectangle from (1,1) to
    // (width-1, height-1) inclusive.
    if (right - left < 4 || bottom - top < 4)
        return QRegion(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
    // A 4x4 corner ellipse removes the outermost pixel at each corner of the first and last row.
    QRegion region(QRect(left, top + 1, right - left, bottom - top - 2));
    region += QRect(left + 1, top, right - left - 2, 1);
    region += QRect(left + 1, bottom - 1, right - left - 2, 1);
    return region;
}
