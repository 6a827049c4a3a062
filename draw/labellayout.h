#pragma once

#include <QString>
#include <QStringView>

// Breaks a label into lines at blanks for a box of a given width. A line is
// looked for in a window of cells after its first character: when the window
// reaches the end of the text the rest is the last line, otherwise the line
// ends before the window's rightmost blank, and without a blank the whole
// text cannot be laid out.
class LabelBreaker
{
public:
    // Characters from index `start`, `count` of them.
    struct Line
    {
        qsizetype start = 0;
        qsizetype count = 0;
    };

    LabelBreaker(QStringView text, int boxWidth);

    // The next line; false when the text is done or cannot be laid out.
    bool next(Line &line);
    bool failed() const { return m_failed; }

    // Number of lines, or 0 when the text cannot be laid out (texts shorter
    // than two characters included).
    static qsizetype lineCount(QStringView text, int boxWidth);

private:
    QStringView m_text;
    qint64 m_cellsPerLine;
    qsizetype m_start = 1; // 1-based position of the next line's first character
    bool m_done = false;
    bool m_failed = false;
};
