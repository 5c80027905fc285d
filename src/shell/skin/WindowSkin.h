// The data that tells the six skinned windows apart: size, background, outline, drag strip and
// button pairs; and the pure rules of the chrome (drag strip, hover, outline) that tests call.
#pragma once

#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QString>

#include <cstddef>
#include <string>
#include <vector>

// One skinned button: picture A (normal), picture B (lit) and an optional caption label.
struct PairLayout {
    std::string Name;   // "TopButton1", "Button2": the widgets are Name + "A", "B", "Label"
    QRect Geometry;     // A and B lie here; the caption label is centred on it
    QString PictureA;   // Qt resource paths
    QString PictureB;
    bool HasLabel = true;
};

struct WindowSkin {
    std::string Name;          // window class, e.g. "TForm4b"
    QSize ClientSize;
    QString Background;        // resource path of the skin; its size may differ from ClientSize
    QSize BackgroundSize;      // size the artwork is drawn at (About: one pixel taller)
    bool RoundedOutline = false;
    int DragStripHeight = 0;   // y < this drags ...
    int DragStripRight = 0;    // ... when also x < this (dialogs: the whole width)
    std::vector<PairLayout> Pairs; // in restore order
};

WindowSkin MainWindowSkin();    // TForm1
WindowSkin OptionsSkin();       // TForm2
WindowSkin AboutSkin();         // TForm3a
WindowSkin InformationSkin();   // TForm4a
WindowSkin ConfirmationSkin();  // TForm4b
WindowSkin NoteSkin();          // TForm4c
std::vector<WindowSkin> AllWindows();

// True when a press at this point (window coordinates) moves the window: both comparisons strict.
bool InDragStrip(const WindowSkin& layout, QPoint pointInWindow);

// Which pairs show their lit picture B, one flag per pair in restore order.
using HoverState = std::vector<bool>;

// The mouse moved over pair `pair`: when it is lit already nothing changes; otherwise every pair
// is restored and this one lit. A disabled pair gets no mouse moves, so nothing changes.
HoverState HoverOverPair(const HoverState& lit, std::size_t pair, bool pairEnabled = true);

// The mouse moved over the skin: every pair returns to picture A.
HoverState HoverOverSkin(const HoverState& lit);

// The outline of a dialog: the rectangle left 1, top 1, right = width, bottom = height (right
// and bottom exclusive) with corners cut by a 4x4 ellipse, so row 0 and column 0 lie outside.
QRegion RoundedWindowRegion(QSize bitmapSize);
