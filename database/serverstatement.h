#pragma once

#include <QSqlQuery>
#include <QString>
#include <QStringList>

class QSqlDatabase;
class QSqlError;

namespace platform {

// A server's refusal as one line: libpq ends its messages with a newline
// and indents the hint on the next line.
QString ServerMessage(const QSqlError &e);
// The same for a statement on an open connection: once the server has
// closed it, Qt's driver fails every statement without a word.
QString ServerMessage(const QSqlDatabase &db, const QSqlError &e);

// Texts as one array literal, each in double quotes with its quotes and
// backslashes escaped, so that no text ends another: bound as one value and
// cast to text[] by the statement.
QString TextArray(const QStringList &texts);

// Runs a statement on a server connection, reading forward only; values
// are bound in order. One without values is run as it stands, since the
// server refuses to prepare statements that change tables. Throws
// platform::Error with the server's words.
QSqlQuery RunOnServer(const QSqlDatabase &db, const QString &statement, const QStringList &values = {});

} // namespace platform
