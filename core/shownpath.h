#pragma once

#include <QDir>
#include <QString>

namespace platform {

// How a message names a file or a folder: in the platform's separators, and
// no longer than a line of a message box, so that a path of thousands of
// characters never makes a box taller than the screen. The middle goes, since
// the start says where and the end says what.
inline QString ShownPath(const QString &path, qsizetype limit = 160)
{
    const QString shown = QDir::toNativeSeparators(path);
    if (shown.size() <= limit)
        return shown;
    const qsizetype tail = limit / 2;
    const qsizetype head = limit - tail - 1;
    return shown.left(head) + QChar(0x2026) + shown.right(tail);
}

} // namespace platform
