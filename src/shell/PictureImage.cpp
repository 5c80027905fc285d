#include "shell/PictureImage.h"

#include "imaging/ViewFit.h"

#include <QPainter>

namespace {

// The bitmap's pixels seen as an image, not copied: valid while bitmap is.
QImage ImageOver(const PixelBitmap& bitmap)
{
    const int width = bitmap.PixelWidth;
    const int height = bitmap.PixelHeight;
    if (bitmap.Empty() || width <= 0 || height <= 0
        || bitmap.Pixels.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        return {};
    // 0xFFRRGGBB per pixel is QImage's RGB32 layout.
    return QImage(reinterpret_cast<const uchar*>(bitmap.Pixels.data()), width, height,
                  width * static_cast<int>(sizeof(std::uint32_t)), QImage::Format_RGB32);
}

} // namespace

QImage ToQImage(const PixelBitmap& bitmap)
{
    return ImageOver(bitmap).copy();
}

QImage EmptyViewImage(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(0, 0, side - 1, side - 1);
    return image;
}

QImage LatestFindViewImage(const PixelBitmap& picture, int side)
{
    QImage view(side, side, QImage::Format_ARGB32_Premultiplied);
    view.fill(Qt::transparent);
    // Drawn straight from the bitmap: a copy would write every row of a large picture, where
    // the filter reads only a few.
    const QImage pixels = ImageOver(picture);
    const ViewRect place = FitInView(picture.Width, picture.Height, side);
    if (pixels.isNull() || place.Width <= 0)
        return view;
    QPainter painter(&view);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(place.X, place.Y, place.Width, place.Height), pixels);
    return view;
}
