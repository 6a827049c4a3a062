#pragma once

#include <QImage>
#include <QRect>

namespace platform {

// The part part of image reduced to zoom per cent (below 100), each result
// pixel the average of the image pixels it covers, weighted by how much of
// each it covers. A one-pixel line thus leaves ink in every result pixel
// that holds the middle of one of its pixels, at any zoom, where sampling
// would skip whole rows and columns. part is in the pixels of the reduced
// image, whose size is the image's times zoom / 100, rounded down.
QImage ReduceImage(const QImage &image, int zoom, const QRect &part);

} // namespace platform
