#include "platform/dialect.h"

#include "platform/serverdialect.h"
#include "platform/serverlocation.h"
#include "platform/sqlitedialect.h"

#include <QSqlError>

namespace platform {

std::unique_ptr<Dialect> DialectFor(const QString &location)
{
    if (ServerLocation::isServerUrl(location))
        return std::make_unique<ServerDialect>();
    return std::make_unique<SqliteDialect>();
}

QString engineMessage(const QSqlError &e)
{
    return e.databaseText().isEmpty() ? e.text() : e.databaseText();
}

} // namespace platform
