// The result list keeps thousands of thumbnails: each is held packed, losslessly, and unpacked
// only while its row is painted.
#pragma once

#include <QByteArray>
#include <QImage>

// An RGB32 image packed: its colour channels, each pixel less the prediction from its left, upper
// and upper-left neighbours, deflated. The unused alpha byte is not kept. Empty for an image of
// another format or a null one, which this packing cannot give back exactly.
QByteArray PackThumbnail(const QImage& image);

// The RGB32 image that was packed, pixel for pixel; null when packed is not such a packing.
QImage UnpackThumbnail(const QByteArray& packed);
