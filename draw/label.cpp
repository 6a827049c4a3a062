#include "draw/draw.h"
#include "draw/labellayout.h"
#include "draw/surface.h"
#include "model/geometry.h"

void DrawLabel(draw::Surface &surface, int x, int y, int w, int h, const QString &text)
{
    // First pass: count the lines, or give up before anything is drawn.
    const qsizetype lines = LabelBreaker::lineCount(text, w);
    if (lines == 0 || qint64(h) - 2 * Spacing < 12 * qint64(lines))
        return;

    // One reused one-character text, so that no character allocates.
    QString cell(1, QChar());
    LabelBreaker breaker(text, w);
    LabelBreaker::Line line;
    for (int j = 0; breaker.next(line); ++j) {
        const int k = int(line.count);
        const qint64 left = qint64(x) + w / 2 - 4 * qint64(k);
        const int top = Saturated(qint64(y) + h / 2 - 6 * qint64(lines) + 12 * j);
        if (!surface.labelMayShow(Saturated(left), top, k))
            continue;
        for (int t = 0; t < k; ++t) {
            cell[0] = text[line.start + t];
            surface.TextOut(Saturated(left + 8 * qint64(t)), top, cell);
        }
    }
}
