/*
 * Marks the picture rows the two small views read: the nearest row for each of the thumbnail's
 * pixel centres, then a four-row band around each bilinear sample of the height FitInView gives.
 */
#include "imaging/ShownRows.h"

#include "imaging/ViewFit.h"

#include <algorithm>
#include <cmath>

std::vector<bool> RowsShown(int width, int height, int thumbnailSide, int viewSide)
{
    if (width <= 0 || height <= 0)
        return {};
    std::vector<bool> shown(static_cast<std::size_t>(height), false);
    // The rows StretchDraw samples, at pixel centres.
    for (int y = 0; y < thumbnailSide; ++y)
        shown[static_cast<std::size_t>((static_cast<long long>(2 * y + 1) * height) / (2LL * thumbnailSide))] = true;
    const int drawn = FitInView(width, height, viewSide).Height;
    for (int i = 0; i < drawn; ++i) {
        // With height 200 fitted to 100 rows, row i samples at 2i+0.5, so rows 2i-1 to 2i+2 are
        // marked, clamped to the picture's edges.
        const double at = (i + 0.5) * height / drawn - 0.5;
        const long long row = static_cast<long long>(std::floor(at));
        for (long long r = row - 1; r <= row + 2; ++r)
            shown[static_cast<std::size_t>(std::clamp<long long>(r, 0, height - 1))] = true;
    }
    return shown;
}
