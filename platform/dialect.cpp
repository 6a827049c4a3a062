/*
 * Picks the dialect for a location and holds the fallbacks for dialects that override nothing.
 */
#include "platform/dialect.h"

#include "platform/serverdialect.h"
#include "platform/serverlocation.h"
#include "platform/sqlitedialect.h"

#include <QSqlError>

#include "platform/error.h"

namespace platform {

std::unique_ptr<Dialect> DialectFor(const QString &location)
{
    if (ServerLocation::isServerUrl(location))
        return std::make_unique<ServerDialect>();
    return std::make_unique<SqliteDialect>();
}

void Dialect::insertInBulk(const QSqlDatabase &, const QString &table, const QStringList &,
    const std::vector<std::vector<QVariant>> &) const
{
    // Thrown even for no rows, where the server's override just returns.
    throw Error(QStringLiteral("Rows cannot be inserted into %1 in bulk here.").arg(table));
}

QString Dialect::failure(const QSqlError &e, const QString &) const
{
    return engineMessage(e);
}

QString engineMessage(const QSqlError &e)
{
    // The driver's own wording is mixed into text(), so it serves only when the database said
    // nothing.
    return e.databaseText().isEmpty() ? e.text() : e.databaseText();
}

} // namespace platform
