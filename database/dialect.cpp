/*
 * Picks the engine by location and holds the behaviour a dialect inherits unless it overrides it.
 * Inserts then go through a prepared Qt query, columns are read table by table, and failures are
 * told in the engine's words. Bulk insertion has no such fallback.
 */
#include "database/dialect.h"

#include "database/serverdialect.h"
#include "database/serverlocation.h"
#include "database/sqlitedialect.h"

#include <QSqlError>
#include <QSqlQuery>

#include "core/error.h"

namespace platform {

std::unique_ptr<Dialect> DialectFor(const QString &location)
{
    if (ServerLocation::isServerUrl(location))
        return std::make_unique<ServerDialect>();
    return std::make_unique<SqliteDialect>();
}

// A dialect whose insertsInBulk answers true must override this, since the base only throws.
void Dialect::insertInBulk(const QSqlDatabase &, const QString &table, const QStringList &,
    const std::vector<std::vector<QVariant>> &) const
{
    throw Error(QStringLiteral("Rows cannot be inserted into %1 in bulk here.").arg(table));
}

namespace {

// Through Qt's driver, for an engine whose own library is not reached.
class QtInsert final : public PreparedInsert
{
public:
    explicit QtInsert(QSqlQuery query) : m_query(std::move(query)) { }
    void setText(int column, const QString &value) override
    {
        // Qt binds a null QString as SQL NULL, so an empty, non-null one takes its place.
        m_query.bindValue(column, value.isNull() ? QString(QLatin1String("")) : value);
    }
    void setInteger(int column, int value) override { m_query.bindValue(column, value); }
    bool exec(QSqlError &error) override
    {
        const bool done = m_query.exec();
        if (!done)
            error = m_query.lastError();
        // Comes after lastError is copied, as finish may clear it. The statement stays prepared
        // for the next row.
        m_query.finish();
        return done;
    }

private:
    QSqlQuery m_query;
};

} // namespace

std::unique_ptr<PreparedInsert> Dialect::prepareInsert(const QSqlDatabase &db, const QString &insert) const
{
    QSqlQuery q(db);
    if (!q.prepare(insert))
        throw Error(engineMessage(q.lastError()));
    return std::make_unique<QtInsert>(std::move(q));
}

std::vector<std::vector<std::pair<QString, int>>> Dialect::columnsOfTables(const QSqlDatabase &db,
    const QStringList &tables) const
{
    std::vector<std::vector<std::pair<QString, int>>> all;
    all.reserve(size_t(tables.size()));
    // Results line up with tables by position: a missing table leaves an empty entry, and a
    // repeated one is read again.
    for (const QString &table : tables)
        all.push_back(columns(db, table));
    return all;
}

QString Dialect::failure(const QSqlError &e, const QString &) const
{
    return engineMessage(e);
}

QString engineMessage(const QSqlError &e)
{
    return e.databaseText().isEmpty() ? e.text() : e.databaseText();
}

} // namespace platform
