#pragma once

#include <QImage>
#include <QString>

// Empty when the two images hold the same pixels, else how many differ and
// the first of them.
inline QString ImageDifference(const QImage &a, const QImage &b)
{
    int count = 0;
    QString first;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y) && count++ == 0)
                first = QStringLiteral("(%1, %2): %3 instead of %4")
                            .arg(x)
                            .arg(y)
                            .arg(a.pixel(x, y), 8, 16)
                            .arg(b.pixel(x, y), 8, 16);
    return count ? QStringLiteral("%1 pixels differ, first %2").arg(count).arg(first) : QString();
}
