#pragma once

#include <QString>

#include <algorithm>

namespace platform {

// A text that came from outside (a server, a file, another editor) as a
// message may show it: control characters and the marks that turn the
// direction of writing are shown by their code (U+202E), so that none can
// hide or reorder what stands around it, and a text longer than max
// characters is cut with "…".
inline QString ShownText(const QString &text, qsizetype max = 80)
{
    QString shown;
    shown.reserve(std::min(text.size(), max + 1));
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (shown.size() >= max) {
            shown += QChar(0x2026);
            break;
        }
        const char16_t c = text[i].unicode();
        const bool hidden = c < 0x20 || (c >= 0x7f && c < 0xa0) || c == 0x061c || c == 0x200e || c == 0x200f
            || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
        if (hidden)
            shown += QStringLiteral("U+") + QString::number(c, 16).toUpper().rightJustified(4, QLatin1Char('0'));
        else
            shown += text[i];
    }
    return shown;
}

} // namespace platform
