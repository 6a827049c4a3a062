#include "platform/database.h"

#include "platform/error.h"
#include "platform/serverlocation.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace platform {

namespace {

const QString prefix = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=");
const QString suffix = QStringLiteral(";Persist Security Info=False");

QString messageOf(const QSqlError &e)
{
    return e.databaseText().isEmpty() ? e.text() : e.databaseText();
}

// What the first bytes of a file tell: whether it can be read at all,
// whether it is an SQLite database (an empty file is an empty one), and
// whether it keeps a write-ahead log.
struct Header
{
    bool readable = false;
    QString error;
    bool database = false;
    bool writeAheadLog = false;
};

Header readHeader(const QString &path)
{
    Header h;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        h.error = f.errorString();
        return h;
    }
    h.readable = true;
    if (f.size() == 0) {
        h.database = true;
        return h;
    }
    const QByteArray bytes = f.read(20);
    h.database = bytes.startsWith(QByteArray("SQLite format 3\0", 16));
    // The file format's write and read versions are 2 in WAL mode.
    h.writeAheadLog = h.database && bytes.size() == 20 && bytes[18] == 2 && bytes[19] == 2;
    return h;
}

// The engine's extended result code; its low byte is the primary one.
int resultCode(const QSqlError &e)
{
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok);
    return ok ? code : -1;
}

// Why a file could not be opened or its schema read: the classic text
// where the file is no database, otherwise what the engine says.
QString openFailure(const QString &path, const QSqlError &e)
{
    enum { Busy = 5, Locked = 6, ReadOnly = 8, Corrupt = 11, NotADatabase = 26 };
    enum { ReadOnlyRollback = ReadOnly | 3 << 8, ReadOnlyDirectory = ReadOnly | 6 << 8 };
    const QString engine = messageOf(e);
    const int code = resultCode(e);
    if (code == ReadOnlyRollback)
        return QStringLiteral("Cannot read '%1': %2. An interrupted write left a journal beside it that must be "
                              "rolled back first, which needs a connection that may write: open it with Load.")
            .arg(path, engine);
    if (code == ReadOnlyDirectory)
        return QStringLiteral("Cannot read '%1': %2. The file keeps a write-ahead log, whose shared-memory file "
                              "must lie beside it, and its folder may not be written.")
            .arg(path, engine);
    switch (code & 0xff) {
    case NotADatabase:
        return QStringLiteral("Unrecognized database format '%1'.").arg(path);
    case Busy:
    case Locked:
        return QStringLiteral("Cannot read '%1': %2. Another program is writing to it; try again when it has "
                              "finished.")
            .arg(path, engine);
    case ReadOnly:
    case Corrupt:
        return QStringLiteral("Cannot read '%1': %2.").arg(path, engine);
    default:
        return QStringLiteral("Cannot open '%1': %2.").arg(path, engine);
    }
}

int varcharSize(const QString &declaredType)
{
    static const QRegularExpression re(
        QStringLiteral("^\\s*varchar\\s*\\(\\s*(\\d+)\\s*\\)\\s*$"), QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(declaredType);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

QString unquoted(QString name)
{
    name = name.trimmed();
    if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
        return name.mid(1, name.size() - 2);
    return name;
}

// Name and declared type of each column of a table, in declared order;
// none when there is no such table. The pragma statement rather than the
// table-valued function of the same name, which a user's table can hide.
std::vector<std::pair<QString, QString>> columnsOf(const QSqlDatabase &db, const QString &table)
{
    QString quoted = table;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("pragma table_info(\"%1\")").arg(quoted)))
        throw Error(messageOf(q.lastError()));
    std::vector<std::pair<QString, QString>> columns;
    while (q.next())
        columns.emplace_back(q.value(1).toString(), q.value(2).toString());
    if (q.lastError().isValid())
        throw Error(messageOf(q.lastError()));
    return columns;
}

// A server's refusal as one line: libpq ends its messages with a newline
// and repeats the severity.
QString serverMessage(const QSqlError &e)
{
    QString text = messageOf(e).trimmed();
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

// The tables and views of the schema the connection works in: the model
// database's own, not the server's catalog.
QStringList serverTables(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("select table_name from information_schema.tables where table_schema = "
                               "current_schema() order by table_type, table_name")))
        throw Error(serverMessage(q.lastError()));
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    return names;
}

// Column names in declared order. Unquoted names are folded to lower case
// by the server, so a table is found in any letter case, its exact name
// first.
QStringList serverColumns(const QSqlDatabase &db, const QString &table)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select column_name from information_schema.columns where table_schema = "
                             "current_schema() and table_name = (select table_name from information_schema.tables "
                             "where table_schema = current_schema() and lower(table_name) = lower(?) "
                             "order by table_name = ? desc limit 1) order by ordinal_position"));
    q.addBindValue(table);
    q.addBindValue(table);
    if (!q.exec())
        throw Error(serverMessage(q.lastError()));
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    return names;
}

} // namespace

// A statement prepared once and run many times, with what an insert must
// check of its texts against the sizes of its columns.
struct Connection::Statement
{
    struct Limit
    {
        QString parameter;
        QString column;
        int size;
    };

    QSqlQuery query;
    QStringList placeholders;
    QString table;
    std::vector<Limit> limits;
};

Connection::Connection()
{
    static int counter = 0;
    m_name = QStringLiteral("procmodeler-%1").arg(++counter);
}

Connection::~Connection()
{
    Close();
}

QString Connection::connectionStringFor(const QString &path)
{
    return prefix + path + suffix;
}

void Connection::setConnectionString(const QString &text)
{
    if (m_open)
        throw Error(QStringLiteral("Operation is not allowed when the object is open."));
    m_connectionString = text;
}

QString Connection::dataSource() const
{
    static const QString key = QStringLiteral("Data Source=");
    const int from = m_connectionString.indexOf(key);
    if (from < 0)
        return QString();
    const int start = from + key.size();
    int end = m_connectionString.size();
    if (m_connectionString.endsWith(suffix))
        end -= suffix.size();
    return end > start ? m_connectionString.mid(start, end - start) : QString();
}

void Connection::Open()
{
    if (m_open)
        return;
    const QString path = dataSource();
    if (ServerLocation::isServerUrl(path)) {
        if (const QString failure = attachServer(path); !failure.isEmpty())
            throw Error(failure);
        m_open = m_server = true;
        return;
    }
    if (path.isEmpty())
        throw Error(QStringLiteral("Could not find file ''."));
    if (!QFileInfo(path).isFile())
        throw Error(QStringLiteral("Could not find file '%1'.").arg(path));
    const Header header = readHeader(path);
    if (!header.readable)
        throw Error(QStringLiteral("Cannot open '%1': %2.").arg(path, header.error));
    if (!header.database)
        throw Error(QStringLiteral("Unrecognized database format '%1'.").arg(path));

    // A connection that can only read cannot end the write-ahead log when
    // it is the last to close, and leaves -wal and -shm beside the file. A
    // read-write connection that refuses every change reads the same and
    // lets the engine clean up; where it cannot open, only reading is left.
    const bool queryOnly = m_readOnly && header.writeAheadLog && QFileInfo(path).isWritable();
    QString failure = attach(path, m_readOnly && !queryOnly, queryOnly);
    if (!failure.isEmpty() && queryOnly)
        failure = attach(path, true, false);
    if (!failure.isEmpty())
        throw Error(failure);
    m_open = true;
}

QString Connection::attach(const QString &path, bool readOnly, bool queryOnly)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(path);
    QStringList options{QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(m_busyTimeout)};
    if (readOnly)
        options << QStringLiteral("QSQLITE_OPEN_READONLY");
    db.setConnectOptions(options.join(QLatin1Char(';')));
    QString failure;
    if (!db.open()) {
        failure = openFailure(path, db.lastError());
    } else {
        // The header can lie; reading the schema proves the file.
        QSqlQuery probe(db);
        if (!probe.exec(QStringLiteral("select count(*) from sqlite_master")) || !probe.next()
            || (queryOnly && !probe.exec(QStringLiteral("pragma query_only = 1"))))
            failure = openFailure(path, probe.lastError());
    }
    if (!failure.isEmpty()) {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    return failure;
}

QString Connection::attachServer(const QString &url)
{
    const ServerLocation location = ServerLocation::parse(url);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
    if (!db.isValid()) {
        QSqlDatabase::removeDatabase(m_name);
        return QStringLiteral("Cannot connect to %1: the PostgreSQL driver of Qt is not installed "
                              "(scripts/setup installs it).")
            .arg(location.url());
    }
    db.setHostName(location.host);
    db.setPort(location.port);
    db.setDatabaseName(location.database);
    db.setUserName(location.user);
    db.setPassword(m_password);
    QStringList options{QStringLiteral("connect_timeout=10")};
    if (!location.sslMode.isEmpty())
        options << QStringLiteral("sslmode=") + location.sslMode;
    db.setConnectOptions(options.join(QLatin1Char(';')));
    QString failure;
    if (!db.open()) {
        failure = QStringLiteral("Cannot connect to %1: %2").arg(location.url(), serverMessage(db.lastError()));
    } else if (m_readOnly) {
        QSqlQuery readOnly(db);
        if (!readOnly.exec(QStringLiteral("set session characteristics as transaction read only")))
            failure = QStringLiteral("Cannot connect to %1: %2").arg(location.url(), serverMessage(readOnly.lastError()));
    }
    // The password is wanted only to connect.
    db.setPassword(QString());
    if (!m_password.isEmpty())
        failure.replace(m_password, QStringLiteral("(password)"));
    if (!failure.isEmpty()) {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    return failure;
}

void Connection::Close()
{
    if (!m_open)
        return;
    forgetStatements();
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
    m_open = false;
}

void Connection::swap(Connection &other) noexcept
{
    std::swap(m_name, other.m_name);
    std::swap(m_connectionString, other.m_connectionString);
    std::swap(m_open, other.m_open);
    std::swap(m_server, other.m_server);
    std::swap(m_password, other.m_password);
    std::swap(m_readOnly, other.m_readOnly);
    std::swap(m_statements, other.m_statements);
}

void Connection::requireOpen() const
{
    if (!m_open)
        throw Error(QStringLiteral("Operation is not allowed when the object is closed."));
}

QStringList Connection::GetTableNames() const
{
    requireOpen();
    if (m_server)
        return serverTables(QSqlDatabase::database(m_name, false));
    QSqlQuery q(QSqlDatabase::database(m_name, false));
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("select type, name from sqlite_master where type in ('table', 'view')")))
        throw Error(messageOf(q.lastError()));
    QStringList tables, views;
    while (q.next()) {
        const QString name = q.value(1).toString();
        if (!name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
            (q.value(0).toString() == QLatin1String("view") ? views : tables) << name;
    }
    if (q.lastError().isValid())
        throw Error(messageOf(q.lastError()));
    return tables + views;
}

QStringList Connection::GetFieldNames(const QString &table) const
{
    requireOpen();
    if (m_server)
        return serverColumns(QSqlDatabase::database(m_name, false), table);
    QStringList names;
    for (const auto &column : columnsOf(QSqlDatabase::database(m_name, false), table))
        names << column.first;
    return names;
}

void Connection::BeginTrans()
{
    requireOpen();
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    if (!db.transaction())
        throw Error(messageOf(db.lastError()));
}

void Connection::BeginWriteTrans()
{
    requireOpen();
    // Deferred, the first write of two savers could meet a lock only after
    // both had read; taking the write lock first makes the second wait.
    QSqlQuery q(QSqlDatabase::database(m_name, false));
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE")))
        throw Error(messageOf(q.lastError()));
}

void Connection::CommitTrans()
{
    requireOpen();
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    if (!db.commit())
        throw Error(messageOf(db.lastError()));
}

void Connection::RollbackTrans()
{
    requireOpen();
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    if (!db.rollback())
        throw Error(messageOf(db.lastError()));
}

bool isValidIdentifier(const QString &name)
{
    // The classic engine's own rule; inside square brackets nothing else
    // can end the name.
    static const QRegularExpression forbidden(QStringLiteral("[.!`\\[\\]\\x00-\\x1f\\x7f]"));
    return !name.isEmpty() && name.size() <= 64 && !name.startsWith(QLatin1Char(' ')) && !name.contains(forbidden);
}

QString quoteIdentifier(const QString &name)
{
    if (!isValidIdentifier(name))
        throw Error(QStringLiteral("'%1' is not a valid name. Make sure that it does not include invalid "
                                   "characters or punctuation and that it is not too long.")
                        .arg(name));
    return QLatin1Char('[') + name + QLatin1Char(']');
}

namespace {

// A text parameter is stored as a text: the driver would bind a null
// QString as NULL, where the classic engine stores an empty text.
QVariant boundValue(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::QString && value.toString().isNull())
        return QString(QLatin1String(""));
    return value;
}

// The statement without its bracket-quoted names, whose characters are
// the names' own and no part of the statement's syntax.
QString withoutQuotedNames(const QString &text)
{
    static const QRegularExpression quoted(QStringLiteral("\\[[^\\]]*\\]"));
    QString bare = text;
    return bare.replace(quoted, QStringLiteral("[]"));
}

QStringList placeholdersOf(const QString &text)
{
    static const QRegularExpression placeholder(QStringLiteral(":(\\w+)"));
    QStringList names;
    for (auto it = placeholder.globalMatch(withoutQuotedNames(text)); it.hasNext();) {
        const QString name = it.next().captured(1);
        if (!names.contains(name))
            names << name;
    }
    return names;
}

void bindParameters(QSqlQuery &q, const QStringList &placeholders, const std::map<QString, QVariant> &params)
{
    for (const QString &name : placeholders) {
        const auto p = params.find(name);
        if (p == params.end())
            throw Error(QStringLiteral("Parameter :%1 has no value.").arg(name));
        q.bindValue(QLatin1Char(':') + name, boundValue(p->second));
    }
}

QSqlQuery prepared(const QString &connection, const QString &text)
{
    QSqlQuery q(QSqlDatabase::database(connection, false));
    if (!q.prepare(text))
        throw Error(messageOf(q.lastError()));
    return q;
}

// A statement prepared for one run, its parameters bound.
QSqlQuery preparedOnce(const QString &connection, const QString &text, const std::map<QString, QVariant> &params)
{
    QSqlQuery q = prepared(connection, text);
    bindParameters(q, placeholdersOf(text), params);
    return q;
}

// Statements that leave the tables as they are may keep their prepared
// form; any other may change a table and its column sizes.
bool keepsTheSchema(const QString &text)
{
    static const QRegularExpression dml(
        QStringLiteral("^\\s*(insert|select|update|delete)\\b"), QRegularExpression::CaseInsensitiveOption);
    return dml.match(text).hasMatch();
}

void checkVarcharSizes(const QString &text)
{
    // The classic engine refuses what SQLite would accept; refuse the same.
    static const QRegularExpression sizes(
        QStringLiteral("\\bvarchar\\s*\\(\\s*([^)]*)\\)"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression create(
        QStringLiteral("^\\s*create\\s+table\\b"), QRegularExpression::CaseInsensitiveOption);
    if (!create.match(text).hasMatch())
        return;
    for (auto it = sizes.globalMatch(withoutQuotedNames(text)); it.hasNext();) {
        const auto m = it.next();
        bool ok = false;
        const int n = m.captured(1).trimmed().toInt(&ok);
        if (!ok || n < 1 || n > 255)
            throw Error(QStringLiteral("Size of field is out of range: %1. A varchar holds 1 to 255 characters.")
                            .arg(m.captured(0)));
    }
}

} // namespace

Connection::Statement &Connection::statement(const QString &text)
{
    if (!m_statements)
        m_statements = std::make_unique<std::map<QString, Statement>>();
    const auto found = m_statements->find(text);
    if (found != m_statements->end())
        return found->second;

    Statement s{prepared(m_name, text), placeholdersOf(text), {}, {}};
    static const QRegularExpression insert(
        QStringLiteral("^\\s*insert\\s+into\\s+(\\[[^\\]]+\\]|\\w+)\\s*\\(([^)]*)\\)\\s*values\\s*\\(([^)]*)\\)"),
        QRegularExpression::CaseInsensitiveOption);
    if (const auto m = insert.match(text); m.hasMatch()) {
        s.table = unquoted(m.captured(1));
        std::map<QString, int> sizes;
        for (const auto &[name, type] : columnsOf(QSqlDatabase::database(m_name, false), s.table))
            sizes[name.toLower()] = varcharSize(type);
        const QStringList columns = m.captured(2).split(QLatin1Char(','));
        const QStringList values = m.captured(3).split(QLatin1Char(','));
        for (int i = 0; i < columns.size() && i < values.size(); ++i) {
            const QString value = values[i].trimmed();
            const auto size = sizes.find(unquoted(columns[i]).toLower());
            if (value.startsWith(QLatin1Char(':')) && size != sizes.end() && size->second > 0)
                s.limits.push_back({value.mid(1), unquoted(columns[i]), size->second});
        }
    }
    return m_statements->emplace(text, std::move(s)).first->second;
}

void Connection::forgetStatements()
{
    m_statements.reset();
}

std::pair<QString, bool> Query::begin()
{
    m_connection.requireOpen();
    Close();
    m_rowsAffected = 0;
    QString text = statement();
    const bool changesTables = !keepsTheSchema(text);
    if (changesTables) {
        // Prepared statements would hold the tables this one may change.
        m_connection.forgetStatements();
        checkVarcharSizes(text);
    }
    return {std::move(text), changesTables};
}

void Query::ExecSQL()
{
    const auto [text, changesTables] = begin();
    if (changesTables) {
        QSqlQuery q = preparedOnce(m_connection.sqlName(), text, m_params);
        if (!q.exec())
            throw Error(messageOf(q.lastError()));
        m_rowsAffected = q.numRowsAffected();
        return;
    }
    Connection::Statement &s = m_connection.statement(text);
    for (const auto &limit : s.limits) {
        const auto param = m_params.find(limit.parameter);
        if (param == m_params.end())
            continue;
        const qsizetype length = param->second.toString().size();
        if (length > limit.size)
            throw Error(QStringLiteral("The field '%1.%2' is too small to accept the amount of data you attempted "
                                       "to add (%3 characters, at most %4).")
                            .arg(s.table, limit.column)
                            .arg(length)
                            .arg(limit.size));
    }
    bindParameters(s.query, s.placeholders, m_params);
    if (!s.query.exec())
        throw Error(messageOf(s.query.lastError()));
    m_rowsAffected = s.query.numRowsAffected();
    // Done with: the engine must not hold the statement open.
    s.query.finish();
}

void Query::Open()
{
    Stream([this](const Row &row) { m_rows.push_back(row); });
    m_active = true;
}

void Query::Stream(const std::function<void(const Row &row)> &take)
{
    QSqlQuery q = preparedOnce(m_connection.sqlName(), begin().first, m_params);
    q.setForwardOnly(true);
    if (!q.exec())
        throw Error(messageOf(q.lastError()));
    m_columns = q.record().count();
    Row row(m_columns);
    while (q.next()) {
        for (int i = 0; i < m_columns; ++i)
            row[i] = q.value(i);
        take(row);
    }
    // next() answers false at the end of the rows and when the engine
    // stops with an error; only the error says which.
    if (q.lastError().isValid()) {
        const QString message = messageOf(q.lastError());
        Close();
        throw Error(message);
    }
    m_row = 0;
}

void Query::Close()
{
    m_rows.clear();
    m_row = 0;
    m_columns = 0;
    m_active = false;
}

void Query::Next()
{
    if (m_row < m_rows.size())
        ++m_row;
}

const QVariant &Query::field(int index) const
{
    if (!m_active || Eof())
        throw Error(QStringLiteral("Either BOF or EOF is True, or the current record has been deleted."));
    if (index < 0 || index >= m_columns)
        throw Error(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_rows[m_row][index];
}

QString Query::FieldAsString(int index) const
{
    const QVariant &v = field(index);
    return v.isNull() ? QString() : v.toString();
}

int Query::FieldAsInteger(int index) const
{
    const QVariant &v = field(index);
    return v.isNull() ? 0 : v.toInt();
}

} // namespace platform
