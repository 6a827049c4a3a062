#include "storage/servertables.h"

#include "core/error.h"
#include "database/database.h"
#include "database/transaction.h"

#include <QRegularExpression>

#include <optional>

namespace {

struct ServerColumn
{
    QString name;
    QString type; // as the server's format_type writes it
};

struct ServerTable
{
    QString name; // as the server spells it
    bool ordered = false; // a plain table, whose rows have a place
    std::vector<ServerColumn> columns;
};

// The table named so in any letter case, its exact spelling first, as the
// designer and a load find it; no columns when the server has none.
ServerTable serverTable(platform::Query &q, const QString &table)
{
    q.Close();
    q.clearParameters();
    q.SQL = QStringList{QStringLiteral(
        "select c.relname, c.relkind in ('r', 'p'), a.attname, pg_catalog.format_type(a.atttypid, a.atttypmod) "
        "from pg_attribute a join pg_class c on c.oid = a.attrelid "
        "where c.relnamespace = (select oid from pg_namespace where nspname = pg_catalog.current_schema()) "
        "and c.relkind in ('r', 'v', 'm', 'f', 'p') and pg_catalog.lower(c.relname) = pg_catalog.lower(:table) "
        "and a.attnum > 0 and not a.attisdropped "
        "order by c.relname = :exact desc, c.relname, a.attnum")};
    q.setParameter(QStringLiteral("table"), table);
    q.setParameter(QStringLiteral("exact"), table);
    q.Open();
    ServerTable found;
    for (q.First(); !q.Eof(); q.Next()) {
        if (found.name.isNull()) {
            found.name = q.FieldAsString(0);
            found.ordered = q.FieldValue(1).toBool();
        } else if (q.FieldAsString(0) != found.name) {
            break;
        }
        found.columns.push_back({q.FieldAsString(2), q.FieldAsString(3)});
    }
    q.Close();
    return found;
}

// The type a file's designer writes for what the server calls a column's
// type; none where the server's name is not plain words and a size, so
// that nothing the catalog holds can change the statement.
QString fileType(const QString &serverType)
{
    // The designer's types: its "char" is one character, and a file keeps
    // a varchar of 1 to 255.
    static const QRegularExpression sized(QStringLiteral("^(character varying|character)\\((\\d+)\\)$"));
    if (serverType == QLatin1String("integer"))
        return QStringLiteral("int");
    if (serverType == QLatin1String("character varying"))
        return QStringLiteral("varchar");
    if (const auto m = sized.match(serverType); m.hasMatch()) {
        const int size = m.captured(2).toInt();
        if (m.captured(1) == QLatin1String("character"))
            return size == 1 ? QStringLiteral("char") : QStringLiteral("char(%1)").arg(size);
        return size <= 255 ? QStringLiteral("varchar(%1)").arg(size) : QStringLiteral("varchar");
    }
    static const QRegularExpression plain(QStringLiteral("^[a-z][a-z0-9_ ]*(\\(\\d+(,\\d+)?\\))?$"));
    return plain.match(serverType).hasMatch() ? serverType : QString();
}

void run(platform::Query &q, const QString &statement)
{
    q.Close();
    q.clearParameters();
    q.SQL = QStringList{statement};
    q.ExecSQL();
}

void copyTable(platform::Connection &server, const ServerTable &table, platform::Connection &file,
    platform::Query &fileQuery)
{
    QStringList made;
    QStringList selected;
    QStringList inserted;
    QStringList values;
    for (const ServerColumn &column : table.columns) {
        const QString name = file.quoteName(column.name);
        const QString type = fileType(column.type);
        made << (type.isEmpty() ? name : name + QLatin1Char(' ') + type);
        selected << server.quoteName(column.name);
        inserted << name;
        values << QStringLiteral(":v%1").arg(values.size());
    }
    const QString target = file.quoteName(table.name);
    run(fileQuery, QStringLiteral("create table %1 (%2)").arg(target, made.join(QStringLiteral(", "))));

    // Row by row from the server into the file: a large table is never
    // held whole.
    const QString insert = QStringLiteral("insert into %1 (%2) values (%3)")
                               .arg(target, inserted.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
    // Which side failed decides what the user may do: a file that cannot
    // be written, or a server that cannot be read.
    bool fileFailed = false;
    platform::Query read(server);
    read.SQL = QStringList{QStringLiteral("select %1 from %2%3")
                               .arg(selected.join(QStringLiteral(", ")), server.quoteName(table.name),
                                   table.ordered ? QStringLiteral(" order by ctid") : QString())};
    try {
        read.Stream([&](const platform::Query::Row &row) {
            fileQuery.Close();
            fileQuery.SQL = QStringList{insert};
            fileQuery.clearParameters();
            for (size_t i = 0; i < row.size(); ++i)
                // A NULL stays one, whatever its column's type.
                fileQuery.setParameter(QStringLiteral("v%1").arg(i), row[i].isNull() ? QVariant() : row[i]);
            fileFailed = true;
            fileQuery.ExecSQL();
            fileFailed = false;
        });
    } catch (const platform::Error &e) {
        if (fileFailed)
            throw;
        throw ServerTablesUnread(e.message());
    }
}

} // namespace

std::vector<DesignedColumns> CopyServerTables(platform::Connection &server, const std::vector<DesignedColumns> &tables,
    platform::Connection &file, platform::Query &fileQuery)
{
    std::vector<DesignedColumns> missing;
    // A model without designed tables needs nothing of the server.
    if (tables.empty())
        return missing;
    QStringList present = file.GetTableNames();
    platform::Query q(server);
    std::optional<platform::Transaction> read;
    try {
        read.emplace(server);
    } catch (const platform::Error &e) {
        throw ServerTablesUnread(e.message());
    }
    for (const DesignedColumns &table : tables) {
        if (present.contains(table.table, Qt::CaseInsensitive))
            continue;
        ServerTable found;
        try {
            found = serverTable(q, table.table);
        } catch (const platform::Error &e) {
            throw ServerTablesUnread(e.message());
        }
        if (found.columns.empty()) {
            missing.push_back(table);
            continue;
        }
        copyTable(server, found, file, fileQuery);
        present << table.table;
    }
    // Only read there.
    read->rollback();
    return missing;
}
