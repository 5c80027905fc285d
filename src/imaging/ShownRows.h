// Which rows of a picture its small views read, so that a decoder can keep those alone.
#pragma once

#include <vector>

// True for every row of a width x height picture that the thumbnail's stretched drawing
// (thumbnailSide square) or the latest-find view's proportional fit (viewSide box, drawn with
// bilinear filtering) reads. The filter reads the two rows around each sample point; one more
// row on either side covers the rounding of its fixed-point steps. Empty for an empty picture.
std::vector<bool> RowsShown(int width, int height, int thumbnailSide, int viewSide);
