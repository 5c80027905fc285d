// Where a picture goes in a square view box: the latest-find views of both front ends use it.
#pragma once

// Side of the square thumbnails and of the latest-find views.
inline constexpr int ThumbnailSide = 80;
inline constexpr int LatestFindViewSide = 100;

struct ViewRect {
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    friend bool operator==(const ViewRect&, const ViewRect&) = default;
};

// A picture larger than box in either direction is shrunk, keeping its aspect ratio, until it
// fits (sides truncated to whole pixels, never below 1); a smaller one keeps its own size. Either
// way it is centred, the offsets halved and rounded down. An empty picture gives an empty rect.
constexpr ViewRect FitInView(int width, int height, int box = 100)
{
    if (width <= 0 || height <= 0 || box <= 0)
        return {};
    long long w = width;
    long long h = height;
    if (w > box || h > box) {
        if (w >= h) {
            h = h * box / w;
            w = box;
        } else {
            w = w * box / h;
            h = box;
        }
        if (w < 1)
            w = 1;
        if (h < 1)
            h = 1;
    }
    return {static_cast<int>((box - w) / 2), static_cast<int>((box - h) / 2), static_cast<int>(w),
            static_cast<int>(h)};
}
