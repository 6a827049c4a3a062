#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QSqlDatabase;
class QSqlError;

namespace platform {

class Dialect;
class Error;
class PreparedInsert;

// The model database connection. It keeps the classic connection string and
// opens what its data source names: an SQLite file, or a database on a
// PostgreSQL server named by a postgresql:// URL. Every
// failure throws platform::Error with an engine-like message.
class Connection
{
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    static QString connectionStringFor(const QString &path);

    const QString &ConnectionString() const { return m_connectionString; }
    // Refused while the connection is open.
    void setConnectionString(const QString &text);
    // The data source: everything between "Data Source=" and the final
    // ";Persist Security Info=False", so a path holding ";" adds no setting.
    QString dataSource() const;

    // Never creates a file: a missing path or a file that is not a database
    // is refused.
    void Open();
    void Close();
    // The password for a model database on a server, for the next Open
    // only: it is dropped there, kept nowhere else and shown in no message.
    // Without one, the server's client library looks in ~/.pgpass and
    // PGPASSWORD.
    void setPassword(const QString &password) { m_password = password; }
    // Whether the open connection was opened with a password given to it,
    // which a new connection to the same place would have to be given again.
    bool passwordTyped() const { return m_passwordTyped; }
    // Opens the file for reading only, so that no statement can change it.
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    // How long a statement waits for another program's lock before it is
    // refused as locked.
    void setBusyTimeout(int milliseconds) { m_busyTimeout = milliseconds; }
    bool Connected() const { return m_open; }
    // Whether the server closed this open connection (a restart, a killed
    // session, the network): every statement on it now fails, and only a
    // new connection goes on. Never for a file.
    bool lost() const;
    // A new connection to dataSource (the server this one names, perhaps
    // as another user) takes the place of this one, which stays as it was
    // when the new one cannot be opened.
    void reopen(const QString &dataSource, const QString &password);
    // How its messages name the database: a connection on a temporary file
    // names the file the user chose. The data source when empty.
    void setShownPath(const QString &path) { m_shownPath = path; }
    // Whether the path no longer names the file this connection opened:
    // another program renamed a file over it, or moved or deleted it. A
    // write would go into a file nobody finds again. Never for a server.
    bool fileReplaced() const;
    // The error of a failed statement as the user reads it: the engine's
    // text, or the cause and what to do, naming the database.
    Error failure(const QSqlError &e) const;

    // Exchanges the databases of two connections, so that a file opened and
    // read on a spare connection takes the place of the one in use; queries
    // bound to either follow their connection's new database.
    void swap(Connection &other) noexcept;

    // Tables and views, without the engine's own internal tables.
    QStringList GetTableNames() const;
    // Column names of a table in declared order; none when it does not exist.
    QStringList GetFieldNames(const QString &table) const;
    bool IsView(const QString &table) const;
    // A statement reading a table's rows in the order they were written.
    QString SelectInOrder(const QString &table) const;
    // Why a user-given name cannot name a table or a column in this
    // database, as the end of a sentence; empty when it can.
    QString nameRefusal(const QString &name) const;
    // The name quoted as this database's engine quotes names. Throws
    // platform::Error as quoteIdentifier does when it cannot name one.
    QString quoteName(const QString &name) const;
    // Whether InsertInBulk is the faster way to write many rows.
    bool insertsInBulk() const;
    // The column names of each of these tables, as GetFieldNames gives
    // them, asked of the database at once.
    std::vector<QStringList> GetFieldNamesOf(const QStringList &tables) const;
    // Inserts rows into a table, in their order; only where insertsInBulk.
    void InsertInBulk(const QString &table, const QStringList &columns, const std::vector<std::vector<QVariant>> &rows);

    void BeginTrans();
    // A transaction that holds the write lock from its start: other writers
    // wait (up to the busy timeout) until it ends.
    void BeginWriteTrans();
    void CommitTrans();
    void RollbackTrans();
    // Between a Begin and its Commit or Rollback.
    bool inTransaction() const { return m_inTransaction; }

    // The name of the underlying Qt connection (for Query).
    const QString &sqlName() const { return m_name; }
    void requireOpen() const;

private:
    friend class Query;
    friend class TableInsert;
    struct Statement;
    void run(const QString &statement);
    // Starts a transaction, then what the engine waits for at its start;
    // a failure there ends the transaction again.
    void begin(const QString &statement, void (Dialect::*andThen)(const QSqlDatabase &) const);
    // Prepared on first use, kept until a statement may change the tables.
    Statement &statement(const QString &text);
    void forgetStatements();
    // The open engine's dialect, else the one the data source names.
    std::shared_ptr<const Dialect> dialect() const;

    QString m_name;
    QString m_connectionString;
    QString m_password;
    bool m_passwordTyped = false;
    bool m_open = false;
    bool m_inTransaction = false;
    // A statement failed as one does when the server ends the session.
    mutable bool m_lost = false;
    std::shared_ptr<Dialect> m_dialect; // the engine's, while open
    bool m_readOnly = false;
    int m_busyTimeout = 5000;
    std::unique_ptr<std::map<QString, Statement>> m_statements;
    QString m_shownPath;
    // The device and inode of the file opened; none for a server.
    struct FileIdentity
    {
        bool known = false;
        quint64 device = 0;
        quint64 inode = 0;
        bool operator==(const FileIdentity &) const = default;
    };
    static FileIdentity identityOf(const QString &path);
    FileIdentity m_identity;
};

// Whether a user-given name may name a table or a column: 1 to 64
// characters, no leading blank, none of . ! ` [ ] and no control character.
bool isValidIdentifier(const QString &name);

// A user-given identifier made safe to enter a statement: validated, then
// quoted in square brackets. Throws platform::Error when it is not valid.
QString quoteIdentifier(const QString &name);

// Rows into one table of an open connection through one insert prepared
// once, its values bound by position: the engine's own pace for the many
// rows of a save. A text longer than its column, where the engine would
// store it, is refused as Query refuses it; the message is made only then.
class TableInsert
{
public:
    TableInsert(Connection &connection, const QString &table, const QStringList &columns);
    ~TableInsert();
    TableInsert(const TableInsert &) = delete;
    TableInsert &operator=(const TableInsert &) = delete;

    void setText(int column, const QString &value);
    void setInteger(int column, int value);
    // Inserts the row bound. Throws platform::Error as Query::ExecSQL does.
    void exec();

private:
    Connection &m_connection;
    QString m_table;
    QStringList m_columns;
    std::vector<int> m_sizes; // of each column's texts, 0 for no limit
    std::unique_ptr<PreparedInsert> m_insert;
};

// One statement at a time on a connection: its text, its parameters, and
// for a selection the rows of the result, read by position.
class Query
{
public:
    explicit Query(Connection &connection) : m_connection(connection) { }

    // The statement, as lines joined by blanks.
    QStringList SQL;
    void setParameter(const QString &name, const QVariant &value) { m_params[name] = value; }
    void clearParameters() { m_params.clear(); }

    // Runs the statement without a result set.
    void ExecSQL();
    // How many rows the last ExecSQL inserted, changed or deleted.
    int RowsAffected() const { return m_rowsAffected; }
    // Runs the selection and stands on its first row. A read the engine
    // breaks off (a damaged page, a lock) is refused, never taken for the
    // end of the rows.
    void Open();
    // Runs the selection and hands its rows to take one by one, keeping
    // none: a reader that builds rows of its own holds the table once.
    using Row = std::vector<QVariant>;
    void Stream(const std::function<void(const Row &row)> &take);
    void Close();

    void First() { m_row = 0; }
    void Next();
    bool Eof() const { return m_row >= m_rows.size(); }
    int RecordCount() const { return int(m_rows.size()); }
    int FieldCount() const { return m_columns; }
    QString FieldAsString(int index) const;
    int FieldAsInteger(int index) const;
    // The value as the engine holds it: a reader that must tell a NULL, a
    // text or a real from an integer looks here.
    const QVariant &FieldValue(int index) const { return field(index); }

private:
    QString statement() const { return SQL.join(QLatin1Char(' ')); }
    const QVariant &field(int index) const;
    // The start of every run: the statement, and whether it may change the
    // tables, in which case the prepared statements are dropped first.
    std::pair<QString, bool> begin();

    Connection &m_connection;
    std::map<QString, QVariant> m_params;
    std::vector<std::vector<QVariant>> m_rows;
    size_t m_row = 0;
    int m_columns = 0;
    int m_rowsAffected = 0;
    bool m_active = false;
};

// The data source of the main window: the query whose rows are read.
struct DataSource
{
    Query *DataSet = nullptr;
};

} // namespace platform
