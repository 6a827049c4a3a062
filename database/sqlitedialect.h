/*
 * Answers the general dialect's questions for a database kept in one SQLite file: opening it under
 * a connection name, listing its tables and columns, beginning transactions and wording failures.
 * Calls that take a QSqlDatabase expect it to be open already. prepareInsert and readDirect work
 * through the engine's own handle when it can be shared; otherwise the first uses the base class
 * and the second answers NotTaken.
 */
#pragma once

#include "database/dialect.h"

namespace platform {

// A model database in an SQLite file, which is never created by opening it.
class SqliteDialect final : public Dialect
{
public:
    void open(const QString &name, const QString &path, const OpenSettings &settings) const override;
    QStringList tables(const QSqlDatabase &db) const override;
    std::vector<std::pair<QString, int>> columns(const QSqlDatabase &db, const QString &table) const override;
    bool isView(const QSqlDatabase &db, const QString &table) const override;
    bool preparesTableStatements() const override { return true; }
    QString beginRead() const override;
    QString beginWrite() const override;
    QString selectInOrder(const QString &table) const override;
    QString quote(const QString &name) const override { return QLatin1Char('[') + name + QLatin1Char(']'); }
    int longestName() const override { return 0; }
    // Limits come only from named placeholders, such as :title, bound to columns declared
    // varchar(n); a text that is no plain insert with a column list gives none.
    std::vector<SizeLimit> sizeLimits(const QSqlDatabase &db, const QString &insert) const override;
    bool insertsInBulk() const override { return false; }
    std::unique_ptr<PreparedInsert> prepareInsert(const QSqlDatabase &db, const QString &insert) const override;
    DirectRead readDirect(const QSqlDatabase &db, const QString &select, const RowTaker &take, int &columns,
        QSqlError &error) const override;
    QString failure(const QSqlError &e, const QString &shownPath) const override;
};

} // namespace platform
