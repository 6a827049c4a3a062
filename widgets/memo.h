#pragma once

#include <QPlainTextEdit>
#include <QStringList>

namespace platform {

// A multi-line text control whose text is held as a list of lines. Lines
// appended while the control is hidden go only into the list, and reach
// the text document when it is shown: laying out tens of thousands of
// paragraphs nobody sees would cost far more than keeping them.
class Memo : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit Memo(const QString &text, QWidget *parent = nullptr);

    // The whole text, line by line.
    const QStringList &Lines() const { return m_lines; }
    void appendLines(const QStringList &lines);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void syncDocument();

    QStringList m_lines;
    qsizetype m_shownLines = 0; // lines already in the document
};

} // namespace platform
