#include "draw/labellayout.h"

#include "model/model.h"

LabelBreaker::LabelBreaker(QStringView text, int boxWidth)
    : m_text(text)
    // 64 bits so that no box width overflows; the result is the same as
    // int arithmetic wherever that does not overflow.
    , m_cellsPerLine((qint64(boxWidth) - 2 * Spacing) / 8)
{
    if (m_text.size() < 2) {
        m_done = true;
        m_failed = true;
    }
}

bool LabelBreaker::next(Line &line)
{
    if (m_done)
        return false;
    const qsizetype n = m_text.size();
    const qsizetype s = m_start;
    // The window is s + 1 .. s + cpl - 1; the character at s is never tested.
    const qint64 windowEnd = s + m_cellsPerLine - 1;
    if (m_cellsPerLine >= 2 && windowEnd >= n - 1) {
        line = {s - 1, n - s + 1};
        m_done = true;
        return true;
    }
    for (qint64 p = windowEnd; p >= s + 1; --p) {
        if (m_text[p - 1] == QLatin1Char(' ')) {
            line = {s - 1, p - s};
            m_start = p + 1; // the blank at p belongs to no line
            return true;
        }
    }
    m_done = true;
    m_failed = true;
    return false;
}

qsizetype LabelBreaker::lineCount(QStringView text, int boxWidth)
{
    LabelBreaker breaker(text, boxWidth);
    Line line;
    qsizetype count = 0;
    while (breaker.next(line))
        ++count;
    return breaker.failed() ? 0 : count;
}
