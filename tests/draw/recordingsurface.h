#pragma once

#include "canvas/canvas.h"
#include "draw/surface.h"

#include <QList>
#include <QStringList>

// Records what a painter asks of its canvas, with the colour each figure is
// drawn in: the pen for lines and shapes, the font colour for texts.
class RecordingSurface final : public draw::Surface
{
public:
    struct Call
    {
        QString what; // e.g. "line 140,100 210,100", "text 28,34 a"
        QRgb colour;
    };

    QList<Call> calls;
    QRgb pen = platform::clBlack;
    QRgb font = platform::clBlack;

    void setPenColor(QRgb c) override { pen = c | 0xff000000u; }
    void setFontColor(QRgb c) override { font = c | 0xff000000u; }
    void MoveTo(int x, int y) override { m_pos = QPoint(x, y); }
    void LineTo(int x, int y) override
    {
        add(QStringLiteral("line %1 %2").arg(pt(m_pos), pt({x, y})), pen);
        m_pos = QPoint(x, y);
    }
    void Polyline(const QPoint *points, int count) override
    {
        QStringList parts{QStringLiteral("poly")};
        for (int i = 0; i < count; ++i)
            parts << pt(points[i]);
        add(parts.join(QLatin1Char(' ')), pen);
        if (count > 0)
            m_pos = points[count - 1];
    }
    void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) override
    {
        add(QStringLiteral("arc %1 %2 %3 %4").arg(pt({x1, y1}), pt({x2, y2}), pt({x3, y3}), pt({x4, y4})), pen);
    }
    void Rectangle(int x1, int y1, int x2, int y2) override
    {
        add(QStringLiteral("rect %1 %2").arg(pt({x1, y1}), pt({x2, y2})), pen);
    }
    void TextOut(int x, int y, const QString &text) override
    {
        add(QStringLiteral("text %1 %2").arg(pt({x, y}), text), font);
        m_texts.append({QPoint(x, y), text});
    }

    // The figures whose description starts with one of the given words.
    QStringList figures(const QStringList &kinds) const
    {
        QStringList out;
        for (const Call &c : calls)
            if (kinds.contains(c.what.section(QLatin1Char(' '), 0, 0)))
                out << c.what;
        return out;
    }

    // The texts as runs "x,y:chars", one-character texts that follow each
    // other 8 pixels apart on one row merged into one run. Every text the
    // painters write is a single character.
    QStringList textRuns() const
    {
        QStringList runs;
        QPoint next(INT_MIN, INT_MIN);
        for (const auto &[at, text] : m_texts) {
            if (at == next && !runs.isEmpty())
                runs.last() += text;
            else
                runs << QStringLiteral("%1:%2").arg(pt(at), text);
            next = at + QPoint(8 * int(text.size()), 0);
        }
        return runs;
    }
    bool allTextsSingleCharacters() const
    {
        for (const auto &entry : m_texts)
            if (entry.second.size() != 1)
                return false;
        return true;
    }

private:
    static QString pt(QPoint p) { return QStringLiteral("%1,%2").arg(p.x()).arg(p.y()); }
    void add(const QString &what, QRgb colour) { calls.append({what, colour}); }

    QPoint m_pos;
    QList<std::pair<QPoint, QString>> m_texts;
};
