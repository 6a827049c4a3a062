/*
 * Shrinks a part of an image by averaging the area each result pixel covers. The weights along
 * columns and rows are worked out once by spans, then each result row sums its source rows by both
 * weights and divides by their total. The part is in scaled coordinates, and the result has its
 * size, white where it leaves the scaled image.
 */
#include "widgets/reduction.h"

#include <QVarLengthArray>

#include <algorithm>
#include <vector>

namespace platform {

namespace {

// The image pixels one result pixel covers along one axis, and how much of
// each: in units of which an image pixel holds zoom and a result pixel 100.
struct Span
{
    int first = 0;
    QVarLengthArray<int, 8> weights;
};

std::vector<Span> spans(int from, int count, int zoom, int limit)
{
    std::vector<Span> result(count);
    for (int i = 0; i < count; ++i) {
        // At zoom 67, result pixel 1 covers units 100 to 200: image pixel 1 (67 to 134) gives 34
        // and pixel 2 (134 to 201) gives 66, together 100.
        const int begin = (from + i) * 100;
        const int end = begin + 100;
        Span &s = result[i];
        s.first = begin / zoom;
        for (int c = s.first; c < limit && c * zoom < end; ++c)
            s.weights.append(std::min(end, (c + 1) * zoom) - std::max(begin, c * zoom));
    }
    return result;
}

} // namespace

QImage ReduceImage(const QImage &image, int zoom, const QRect &part)
{
    // The loops read scan lines as QRgb, so other formats are converted first.
    const QImage source = image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
    const QRect whole(0, 0, int(qint64(source.width()) * zoom / 100), int(qint64(source.height()) * zoom / 100));
    const QRect r = part & whole;
    QImage result(part.size(), QImage::Format_RGB32);
    result.fill(Qt::white);
    // Must come before spans, which divides by zoom.
    if (r.isEmpty() || zoom <= 0 || zoom >= 100)
        return result;
    const std::vector<Span> columns = spans(r.left(), r.width(), zoom, source.width());
    const std::vector<Span> rows = spans(r.top(), r.height(), zoom, source.height());
    // Sums of each result pixel of a row, per channel: weights of one axis
    // add up to 100, of both to 10000.
    std::vector<quint32> sums(size_t(r.width()) * 3);
    for (int y = 0; y < r.height(); ++y) {
        std::fill(sums.begin(), sums.end(), 0);
        const Span &row = rows[y];
        for (int k = 0; k < row.weights.size(); ++k) {
            const QRgb *line = reinterpret_cast<const QRgb *>(source.constScanLine(row.first + k));
            const quint32 wy = quint32(row.weights[k]);
            for (int x = 0; x < r.width(); ++x) {
                const Span &column = columns[x];
                quint32 red = 0, green = 0, blue = 0;
                for (int j = 0; j < column.weights.size(); ++j) {
                    const QRgb p = line[column.first + j];
                    const quint32 wx = quint32(column.weights[j]);
                    red += wx * qRed(p);
                    green += wx * qGreen(p);
                    blue += wx * qBlue(p);
                }
                quint32 *sum = &sums[size_t(x) * 3];
                // At most 255 * 10000, well within 32 bits.
                sum[0] += wy * red;
                sum[1] += wy * green;
                sum[2] += wy * blue;
            }
        }
        // The result starts at the corner of part, not of r, so both axes are shifted by the
        // difference.
        QRgb *out = reinterpret_cast<QRgb *>(result.scanLine(r.top() - part.top() + y)) + (r.left() - part.left());
        for (int x = 0; x < r.width(); ++x) {
            const quint32 *sum = &sums[size_t(x) * 3];
            // Adding half the divisor rounds to the nearest value.
            out[x] = qRgb(int((sum[0] + 5000) / 10000), int((sum[1] + 5000) / 10000), int((sum[2] + 5000) / 10000));
        }
    }
    return result;
}

} // namespace platform
