#pragma once

#include <QString>
#include <exception>

namespace platform {

// The one exception type: a failing platform operation (a statement, a file
// write, a list index) throws it with the platform's own message. Handlers
// never catch it; runHandler() shows it in the critical message box.
class Error : public std::exception
{
public:
    explicit Error(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}

    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

} // namespace platform
