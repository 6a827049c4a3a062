/*
 * Runs single statements on a server connection and turns their failures into one-line messages:
 * RunOnServer throws what ServerMessage words, and TextArray packs a list so that it can go in as
 * one bound value.
 */
#include "database/serverstatement.h"

#include "core/error.h"
#include "core/showntext.h"
#include "database/dialect.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>

namespace platform {

QString ServerMessage(const QSqlError &e)
{
    static const QRegularExpression lineBreak(QStringLiteral("\\s*\n\\s*"));
    QString text = engineMessage(e).trimmed();
    text.replace(lineBreak, QStringLiteral(" "));
    // It may quote names anyone on the server chose.
    return ShownText(text, 1000);
}

QString ServerMessage(const QSqlDatabase &db, const QSqlError &e)
{
    const QString text = ServerMessage(e);
    if (!text.isEmpty())
        return text;
    return db.isOpen() ? QString() : QStringLiteral("The server closed the connection.");
}

QString TextArray(const QStringList &texts)
{
    QStringList quoted;
    quoted.reserve(texts.size());
    for (QString text : texts) {
        // Backslashes go first: a"b becomes a\"b, while the other order would double the new
        // backslash and let the quote end the text.
        text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        text.replace(QLatin1Char('"'), QStringLiteral("\\\""));
        quoted << QLatin1Char('"') + text + QLatin1Char('"');
    }
    return QLatin1Char('{') + quoted.join(QLatin1Char(',')) + QLatin1Char('}');
}

QSqlQuery RunOnServer(const QSqlDatabase &db, const QString &statement, const QStringList &values)
{
    QSqlQuery q(db);
    // Qt wants this set before the statement runs. Callers get the query placed before its first
    // row and must call next().
    q.setForwardOnly(true);
    bool done = false;
    if (values.isEmpty()) {
        done = q.exec(statement);
    } else if (q.prepare(statement)) {
        for (const QString &value : values)
            q.addBindValue(value);
        done = q.exec();
    }
    if (!done)
        throw Error(ServerMessage(db, q.lastError()));
    return q;
}

} // namespace platform
