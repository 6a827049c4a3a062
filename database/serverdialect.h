#pragma once

#include "database/dialect.h"

namespace platform {

// A model database on a PostgreSQL server, named by a postgresql:// URL.
// The model's tables are the schema's own; unquoted names, as the model's
// statements use them, are folded to lower case by the server.
class ServerDialect final : public Dialect
{
public:
    void open(const QString &name, const QString &url, const OpenSettings &settings) const override;
    QStringList tables(const QSqlDatabase &db) const override;
    std::vector<std::pair<QString, int>> columns(const QSqlDatabase &db, const QString &table) const override;
    bool isView(const QSqlDatabase &db, const QString &table) const override;
    bool preparesTableStatements() const override { return false; }
    QString beginRead() const override;
    QString beginWrite() const override;
    void waitForSaves(const QSqlDatabase &db) const override;
    void holdOtherSaves(const QSqlDatabase &db) const override;
    bool connectionLost(const QSqlDatabase &db) const override;
    bool endsSession(const QSqlError &e) const override;
    QString selectInOrder(const QString &table) const override;
    QString quote(const QString &name) const override;
    // The server cuts longer names short, so two long names could meet.
    int longestName() const override { return 63; }
    // The server refuses a text longer than its column by itself.
    std::vector<SizeLimit> sizeLimits(const QSqlDatabase &, const QString &) const override { return {}; }
    bool insertsInBulk() const override { return true; }
    // How long a save or a load waits for another session's lock on the
    // model tables before it is refused, and how long one try lasts.
    static constexpr int LockWaitMs = 10000;
    static constexpr int LockTryMs = 150;
    void insertInBulk(const QSqlDatabase &db, const QString &table, const QStringList &columns,
        const std::vector<std::vector<QVariant>> &rows) const override;
    DirectRead readDirect(const QSqlDatabase &db, const QString &select, const RowTaker &take, int &columns,
        QSqlError &error) const override;
    std::vector<std::vector<std::pair<QString, int>>> columnsOfTables(const QSqlDatabase &db,
        const QStringList &tables) const override;
};

} // namespace platform
