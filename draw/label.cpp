#include "draw/draw.h"
#include "draw/labellayout.h"
#include "draw/surface.h"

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
        const int left = x + w / 2 - 4 * k;
        const int top = y + h / 2 - 6 * int(lines) + 12 * j;
        for (int t = 0; t < k; ++t) {
            cell[0] = text[line.start + t];
            surface.TextOut(left + 8 * t, top, cell);
        }
    }
}
