#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QSqlDatabase;
class QSqlError;

namespace platform {

// What a connection was told before it opened.
struct OpenSettings
{
    bool readOnly = false;
    int busyTimeout = 5000;
    QString password; // for a server; kept only while the connection opens
};

// A text parameter of an insert and the size of the column it goes into.
struct SizeLimit
{
    QString parameter;
    QString table;
    QString column;
    int size = 0;
};

// One insert prepared once and run for many rows, its values bound by
// position. A null text is bound as an empty one, as every insert binds it.
class PreparedInsert
{
public:
    virtual ~PreparedInsert() = default;
    virtual void setText(int column, const QString &value) = 0;
    virtual void setInteger(int column, int value) = 0;
    // Inserts the row bound; false with the engine's error when refused.
    virtual bool exec(QSqlError &error) = 0;
};

// How a read straight from the engine's own library ended.
enum class DirectRead {
    NotTaken, // the engine's library is not reached here: read through Qt
    Done,
    NotPrepared, // the statement was refused before a row was read
    Broken, // the engine broke the read off
};

// What differs between the engines a model database can live in: an SQLite
// file or a database on a PostgreSQL server. A connection takes the one its
// location names when it opens.
class Dialect
{
public:
    virtual ~Dialect() = default;

    // Adds the Qt connection called name and opens location with it.
    // Throws platform::Error saying why not, having removed it again.
    virtual void open(const QString &name, const QString &location, const OpenSettings &settings) const = 0;
    // The model database's own tables, then its views.
    virtual QStringList tables(const QSqlDatabase &db) const = 0;
    // A table's columns in declared order, each with its varchar size (0
    // for other types); none when there is no such table. Names match in
    // any letter case.
    virtual std::vector<std::pair<QString, int>> columns(const QSqlDatabase &db, const QString &table) const = 0;
    virtual bool isView(const QSqlDatabase &db, const QString &table) const = 0;
    // Whether a statement that may change tables can be prepared: a server
    // prepares on its side, and refuses to for table statements.
    virtual bool preparesTableStatements() const = 0;
    // The statement that starts a transaction reading one state of the
    // database, and one that holds the write lock from its start.
    virtual QString beginRead() const = 0;
    virtual QString beginWrite() const = 0;
    // Run right after beginRead, before anything is read: waits for a save
    // in progress where a read could otherwise see part of it, and refuses
    // when another session keeps the model's tables locked for long.
    virtual void waitForSaves(const QSqlDatabase &) const { }
    // Run right after beginWrite: one save at a time, where the engine
    // would not see to that by itself, and the model's tables its own, or
    // a refusal naming the session that keeps them locked for long.
    virtual void holdOtherSaves(const QSqlDatabase &) const { }
    // Whether the server has closed the connection, so that only a new
    // one goes on; a file is never lost this way.
    virtual bool connectionLost(const QSqlDatabase &) const { return false; }
    // Whether the error is one the server gives as it ends the session.
    virtual bool endsSession(const QSqlError &) const { return false; }
    // A statement reading a model table's rows in the order they were
    // written, which is part of the format.
    virtual QString selectInOrder(const QString &table) const = 0;
    // The sizes an insert's texts must keep to, where the engine itself
    // would store a longer text than its column declares.
    virtual std::vector<SizeLimit> sizeLimits(const QSqlDatabase &db, const QString &insert) const = 0;
    // Whether many rows go into a table faster in one go than one insert
    // at a time: a server answers every statement over the network.
    virtual bool insertsInBulk() const = 0;
    // Inserts the rows, each a value per column, in their order. Values are
    // texts or integers, the same kind down a column.
    virtual void insertInBulk(const QSqlDatabase &db, const QString &table, const QStringList &columns,
        const std::vector<std::vector<QVariant>> &rows) const;
    // A statement prepared once for many inserts: through the engine's own
    // library where it is reached, else through Qt. Throws platform::Error
    // with the engine's words when it cannot be prepared.
    virtual std::unique_ptr<PreparedInsert> prepareInsert(const QSqlDatabase &db, const QString &insert) const;
    // Runs a selection without parameters and hands its rows to take, each
    // value as Qt's driver would give it, straight from the engine's own
    // library where that is reached and faster. columns is set before the
    // first row; error tells why a read that was taken failed.
    using RowTaker = std::function<void(const std::vector<QVariant> &row)>;
    virtual DirectRead readDirect(const QSqlDatabase &, const QString &, const RowTaker &, int &, QSqlError &) const
    {
        return DirectRead::NotTaken;
    }
    // The columns of each of these tables, as columns() finds them, by the
    // name asked for; a table the database lacks has none.
    virtual std::vector<std::vector<std::pair<QString, int>>> columnsOfTables(const QSqlDatabase &db,
        const QStringList &tables) const;
    // A valid user-given name quoted so that nothing in it ends the name.
    virtual QString quote(const QString &name) const = 0;
    // The longest name the engine keeps whole, in UTF-8 bytes; 0 when the
    // common rule alone limits names.
    virtual int longestName() const = 0;
    // Why a statement failed, for a user who must act on it: the engine's
    // text, or where the engine tells the cause (a full disk, a file that
    // may not be written) a sentence naming the file as shown and what to do.
    virtual QString failure(const QSqlError &e, const QString &shownPath) const;
};

// The dialect of a location: a postgresql:// URL or a file path.
std::unique_ptr<Dialect> DialectFor(const QString &location);

// What the engine said, or Qt's text where it said nothing.
QString engineMessage(const QSqlError &e);

} // namespace platform
