#pragma once

#include <QDir>
#include <QRegularExpression>
#include <QString>

namespace platform {

// How a message names a file or a folder: in the platform's separators, and
// no longer than a line of a message box, so that a path of thousands of
// characters never makes a box taller than the screen. The middle goes, since
// the start says where and the end says what.
//
// A location typed as a server's connection string ("host=… password=…")
// or a URL with a password reaches here as a file name: the password is
// never shown.
inline QString ShownPath(const QString &path, qsizetype limit = 160)
{
    static const QRegularExpression keyword(QStringLiteral("(\\bpassword\\s*=\\s*)('(?:[^'\\\\]|\\\\.)*'?|\\S*)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression inUrl(QStringLiteral("(://[^/@:]*:)[^/@]*@"));
    QString shown = QDir::toNativeSeparators(path);
    if (shown.contains(QLatin1String("password"), Qt::CaseInsensitive))
        shown.replace(keyword, QStringLiteral("\\1(password)"));
    if (shown.contains(QLatin1String("://")))
        shown.replace(inUrl, QStringLiteral("\\1(password)@"));
    if (shown.size() <= limit)
        return shown;
    const qsizetype tail = limit / 2;
    const qsizetype head = limit - tail - 1;
    return shown.left(head) + QChar(0x2026) + shown.right(tail);
}

} // namespace platform
