// Pictures of the core (decoded finds, thumbnails) as Qt images, and the latest-find view's picture.
#pragma once

#include "imaging/PixelBitmap.h"

#include <QImage>

// A copy of the bitmap's pixels; the core reuses its bitmaps for the next find. Null when empty.
QImage ToQImage(const PixelBitmap& bitmap);

// The empty view: a white side x side square with a one-pixel black frame.
QImage EmptyViewImage(int side);

// What a side x side latest-find view shows for picture: shrunk proportionally when larger than
// the view, centred, on a transparent ground so the window's skin shows round it.
QImage LatestFindViewImage(const PixelBitmap& picture, int side);
