#include "widgets/memo.h"

namespace platform {

Memo::Memo(const QString &text, QWidget *parent) : QPlainTextEdit(text, parent), m_lines(text.split(QLatin1Char('\n')))
{
    m_shownLines = m_lines.size();
    // Typing would leave the list behind; the text is the program's to write.
    setReadOnly(true);
}

void Memo::appendLines(const QStringList &lines)
{
    m_lines += lines;
    if (isVisible())
        syncDocument();
}

void Memo::showEvent(QShowEvent *event)
{
    syncDocument();
    QPlainTextEdit::showEvent(event);
}

void Memo::syncDocument()
{
    if (m_shownLines == m_lines.size())
        return;
    appendPlainText(m_lines.sliced(m_shownLines).join(QLatin1Char('\n')));
    m_shownLines = m_lines.size();
}

} // namespace platform
