/*
 * Runs SQL statements over Qt's SQL module, leaving what differs between engines to a Dialect
 * chosen from the data source. A Connection owns one named Qt connection and a cache of prepared
 * statements; it must be open before a Query or a TableInsert can run on it. Query::begin() clears
 * the previous result and, for a statement that may change a table, the cache too. ExecSQL() then
 * runs a cached or one-off statement, while Stream() hands rows to a callback, which Open() uses
 * to collect them. Errors from running a statement are worded by Connection::failure(), which also
 * notes when the session has ended.
 */
#include "database/database.h"

#include "core/error.h"
#include "core/shownpath.h"
#include "database/dialect.h"
#include "database/serverlocation.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <atomic>
#include <utility>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace platform {

namespace {

// connectionStringFor() wraps a path in these two and dataSource() unwraps it again, so the prefix
// must go on ending in the key searched for there, and the suffix must be the same in both.
const QString prefix = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=");
const QString suffix = QStringLiteral(";Persist Security Info=False");

QString invalidName(const QString &name)
{
    return QStringLiteral("'%1' is not a valid name. Make sure that it does not include invalid "
                          "characters or punctuation and that it is not too long.")
        .arg(name);
}

} // namespace

// A statement prepared once and run many times, with what an insert must
// check of its texts against the sizes of its columns.
struct Connection::Statement
{
    QSqlQuery query;
    // Names without their colon, each once, in the order of first use.
    QStringList placeholders;
    // Read when the statement is prepared. They hold only while the column sizes do, which is why
    // a statement that may change a table drops the whole cache.
    std::vector<SizeLimit> limits;
};

Connection::Connection()
{
    // Connections are also made on worker threads.
    static std::atomic<int> counter = 0;
    // Qt keeps its connections in one table by name, and adding a name a second time replaces the
    // first connection, so two objects must never share one. The first object gets procmodeler-1.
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

// Refused while open because dataSource() reads this text again later, for error messages and for
// fileReplaced(); changed midway, they would speak of another database than the one in use.
void Connection::setConnectionString(const QString &text)
{
    if (m_open)
        throw Error(QStringLiteral("Operation is not allowed when the object is open."));
    m_connectionString = text;
}

// Takes the location back out of the connection string: "…;Data Source=/home/a.db;Persist Security
// Info=False" gives "/home/a.db". The suffix is cut only where it ends the text, so a semicolon
// inside the path survives. Without the key, or with nothing after it, the result is a null
// string.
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

// Does nothing when already open. The members are set only after the dialect has opened the
// database, so a throw leaves the object closed. The password is used up by then even so, and
// another attempt needs setPassword() again.
void Connection::Open()
{
    if (m_open)
        return;
    const QString location = dataSource();
    std::unique_ptr<Dialect> dialect = DialectFor(location);
    // Wanted only to connect: it is not kept, whether or not it served.
    const QString password = std::exchange(m_password, QString());
    dialect->open(m_name, location, {m_readOnly, m_busyTimeout, password});
    m_dialect = std::move(dialect);
    m_open = true;
    m_lost = false;
    m_passwordTyped = !password.isEmpty();
    // Taken once the engine holds the file open: a file renamed over it
    // later has another inode.
    m_identity = ServerLocation::isServerUrl(location) ? FileIdentity{} : identityOf(location);
}

// Device and inode together identify a file whatever its path says. stat() follows symbolic links,
// so a link counts as the file it points to. Where stat() fails, the default identity is returned.
Connection::FileIdentity Connection::identityOf(const QString &path)
{
    FileIdentity identity;
#ifdef Q_OS_UNIX
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) == 0)
        identity = {true, quint64(st.st_dev), quint64(st.st_ino)};
#else
    Q_UNUSED(path);
#endif
    return identity;
}

// Compares the file now found at the path with the one noted by Open(). Without a known identity
// there is nothing to compare, and the answer is false.
bool Connection::fileReplaced() const
{
    return m_open && m_identity.known && identityOf(dataSource()) != m_identity;
}

bool Connection::lost() const
{
    // m_lost remembers what failure() saw; only without it is the dialect asked. The false given
    // to database() looks the connection up without letting Qt reopen it, which would hide the
    // loss.
    return m_open && (m_lost || m_dialect->connectionLost(QSqlDatabase::database(m_name, false)));
}

// The replacement is opened completely before anything here changes, so when Open() throws, this
// connection stays as it was. The password has to be given anew, since none is kept. After the
// swap the old name, dialect and prepared statements belong to fresh, whose destructor closes
// them.
void Connection::reopen(const QString &dataSource, const QString &password)
{
    Connection fresh;
    fresh.setConnectionString(connectionStringFor(dataSource));
    fresh.setPassword(password);
    fresh.setReadOnly(m_readOnly);
    fresh.setShownPath(m_shownPath);
    fresh.Open();
    swap(fresh);
    // The lost one closes with fresh.
}

// Returns the error instead of throwing it, so that a caller can clean up first, as Stream() does.
// The loss is noted before the text is made, because lost() is asked further down. dialect() is
// used rather than m_dialect, so this also works on a closed connection.
Error Connection::failure(const QSqlError &e) const
{
    if (m_dialect && m_dialect->endsSession(e))
        m_lost = true;
    const QString shown = ShownPath(m_shownPath.isEmpty() ? dataSource() : m_shownPath);
    QString text = dialect()->failure(e, shown);
    // Once the server has closed the connection, Qt's driver answers every
    // statement with no error text at all.
    if (text.trimmed().isEmpty() && lost())
        text = QStringLiteral("The connection to %1 was closed by the server.").arg(shown);
    return Error(text);
}

void Connection::Close()
{
    if (!m_open)
        return;
    // Prepared statements use the Qt connection, so they go first; removing a connection still in
    // use makes Qt warn and leaves its queries broken.
    forgetStatements();
    {
        // The inner block ends this handle's life before removeDatabase(), which needs every
        // handle on the connection gone.
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
    m_dialect.reset();
    m_open = false;
    m_inTransaction = false;
    m_lost = false;
    m_passwordTyped = false;
    m_identity = {};
}

// The Qt name, the dialect and the statements prepared under that name belong together and have to
// change sides together; otherwise a cached statement would run against the other object's
// database.
void Connection::swap(Connection &other) noexcept
{
    std::swap(m_name, other.m_name);
    std::swap(m_connectionString, other.m_connectionString);
    std::swap(m_open, other.m_open);
    std::swap(m_dialect, other.m_dialect);
    std::swap(m_password, other.m_password);
    std::swap(m_passwordTyped, other.m_passwordTyped);
    std::swap(m_lost, other.m_lost);
    std::swap(m_readOnly, other.m_readOnly);
    std::swap(m_statements, other.m_statements);
    std::swap(m_shownPath, other.m_shownPath);
    std::swap(m_identity, other.m_identity);
}

void Connection::requireOpen() const
{
    if (!m_open)
        throw Error(QStringLiteral("Operation is not allowed when the object is closed."));
}

QStringList Connection::GetTableNames() const
{
    requireOpen();
    return m_dialect->tables(QSqlDatabase::database(m_name, false));
}

QStringList Connection::GetFieldNames(const QString &table) const
{
    requireOpen();
    QStringList names;
    for (const auto &column : m_dialect->columns(QSqlDatabase::database(m_name, false), table))
        names << column.first;
    return names;
}

bool Connection::IsView(const QString &table) const
{
    requireOpen();
    return m_dialect->isView(QSqlDatabase::database(m_name, false), table);
}

QString Connection::SelectInOrder(const QString &table) const
{
    requireOpen();
    return m_dialect->selectInOrder(table);
}

// On a closed connection a dialect is made for the data source and not kept, so names can be
// checked and quoted before Open(). The shared pointer keeps the dialect alive for the caller even
// if the connection closes meanwhile.
std::shared_ptr<const Dialect> Connection::dialect() const
{
    if (m_dialect)
        return m_dialect;
    return DialectFor(dataSource());
}

// An empty result means the name is accepted. Two measures apply: isValidIdentifier() counts
// UTF-16 units, the engine's limit counts UTF-8 bytes. A name of 40 Cyrillic letters passes the
// first with 40 but takes 80 bytes, so an engine keeping 63 refuses it. A limit of 0 or less sets
// no bound.
QString Connection::nameRefusal(const QString &name) const
{
    if (!isValidIdentifier(name))
        return QStringLiteral("a name has 1 to 64 characters, does not start with a blank and holds none of "
                              ". ! ` [ ] and no control character.");
    const int longest = dialect()->longestName();
    const qsizetype bytes = name.toUtf8().size();
    if (longest > 0 && bytes > longest)
        return QStringLiteral("the database keeps names of at most %1 bytes, and this one has %2.").arg(longest).arg(bytes);
    return {};
}

std::vector<QStringList> Connection::GetFieldNamesOf(const QStringList &tables) const
{
    requireOpen();
    std::vector<QStringList> all;
    all.reserve(size_t(tables.size()));
    // One call to the dialect covers all the tables; the lists keep the order in which it returns
    // them.
    for (const auto &columns : m_dialect->columnsOfTables(QSqlDatabase::database(m_name, false), tables)) {
        QStringList names;
        names.reserve(qsizetype(columns.size()));
        for (const auto &column : columns)
            names << column.first;
        all.push_back(std::move(names));
    }
    return all;
}

bool Connection::insertsInBulk() const
{
    return dialect()->insertsInBulk();
}

void Connection::InsertInBulk(const QString &table, const QStringList &columns,
    const std::vector<std::vector<QVariant>> &rows)
{
    requireOpen();
    m_dialect->insertInBulk(QSqlDatabase::database(m_name, false), table, columns, rows);
}

// Unlike quoteIdentifier(), this also applies the engine's length limit and quotes in the engine's
// own way.
QString Connection::quoteName(const QString &name) const
{
    if (!nameRefusal(name).isEmpty())
        throw Error(invalidName(name));
    return dialect()->quote(name);
}

void Connection::run(const QString &statement)
{
    QSqlQuery q(QSqlDatabase::database(m_name, false));
    if (!q.exec(statement))
        throw failure(q.lastError());
}

// Starts a transaction, then runs the dialect's step inside it. If that step throws an Error, the
// transaction is rolled back, so the caller never holds one that is half set up. The result of the
// rollback is ignored, because the step's own error is the one to report.
void Connection::begin(const QString &statement, void (Dialect::*andThen)(const QSqlDatabase &) const)
{
    requireOpen();
    run(statement);
    m_inTransaction = true;
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    try {
        (m_dialect.get()->*andThen)(db);
    } catch (const Error &) {
        db.rollback();
        m_inTransaction = false;
        throw;
    }
}

// Differs from BeginWriteTrans() only in the dialect's opening statement and in the step run once
// the transaction has begun.
void Connection::BeginTrans()
{
    requireOpen();
    begin(m_dialect->beginRead(), &Dialect::waitForSaves);
}

void Connection::BeginWriteTrans()
{
    requireOpen();
    begin(m_dialect->beginWrite(), &Dialect::holdOtherSaves);
}

void Connection::CommitTrans()
{
    requireOpen();
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    if (!db.commit())
        throw failure(db.lastError());
    // Reached only after a successful commit: when it fails, the transaction still counts as
    // running and can be rolled back.
    m_inTransaction = false;
}

void Connection::RollbackTrans()
{
    requireOpen();
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    // Cleared before the attempt, so the flag is down even when the rollback fails and throws.
    m_inTransaction = false;
    if (!db.rollback())
        throw failure(db.lastError());
}

bool isValidIdentifier(const QString &name)
{
    // The classic engine's own rule; inside square brackets nothing else
    // can end the name.
    static const QRegularExpression forbidden(QStringLiteral("[.!`\\[\\]\\x00-\\x1f\\x7f]"));
    // The length is in UTF-16 units: 64 pass, 65 do not. Only a leading space is refused; spaces
    // further on are accepted.
    return !name.isEmpty() && name.size() <= 64 && !name.startsWith(QLatin1Char(' ')) && !name.contains(forbidden);
}

// Needs no escaping, since a name holding a bracket is refused first: Order Items becomes [Order
// Items].
QString quoteIdentifier(const QString &name)
{
    if (!isValidIdentifier(name))
        throw Error(invalidName(name));
    return QLatin1Char('[') + name + QLatin1Char(']');
}

namespace {

// A text parameter is stored as a text: the driver would bind a null
// QString as NULL, where the classic engine stores an empty text.
QVariant boundValue(const QVariant &value)
{
    // Only a null of type QString is replaced. A QVariant without a type passes unchanged, so a
    // caller can still store NULL.
    if (value.metaType().id() == QMetaType::QString && value.toString().isNull())
        return QString(QLatin1String(""));
    return value;
}

// The statement without its quoted names and texts, whose characters are
// their own and no part of the statement's syntax: names in brackets (a
// file's engine) or double quotes (a server's), texts in single quotes,
// a quote doubled inside its kind.
QString withoutQuotedNames(const QString &text)
{
    // Keeps a colon inside a name or a text from being read as a parameter: "[a:b] = :x" becomes
    // "[] = :x", which leaves only x. A doubled quote does not end its text, so 'it''s :no' goes
    // as one piece.
    static const QRegularExpression quoted(QStringLiteral("\\[[^\\]]*\\]|\"(?:[^\"]|\"\")*\"|'(?:[^']|'')*'"));
    QString bare = text;
    return bare.replace(quoted, QStringLiteral("[]"));
}

// Gives each name once, in order of first use: ":id, :name, :id" yields id and name. One
// bindValue() by name serves all the places where that name stands.
QStringList placeholdersOf(const QString &text)
{
    static const QRegularExpression placeholder(QStringLiteral(":(\\w+)"));
    QStringList names;
    QSet<QString> seen; // a statement may carry thousands of rows
    for (auto it = placeholder.globalMatch(withoutQuotedNames(text)); it.hasNext();) {
        const QString name = it.next().captured(1);
        if (!seen.contains(name)) {
            seen.insert(name);
            names << name;
        }
    }
    return names;
}

// A missing value throws before the statement runs. A cached statement keeps the values of its
// last run, so skipping the name would silently reuse an old one. Entries in params that the
// statement does not name are ignored.
void bindParameters(QSqlQuery &q, const QStringList &placeholders, const std::map<QString, QVariant> &params)
{
    for (const QString &name : placeholders) {
        const auto p = params.find(name);
        if (p == params.end())
            throw Error(QStringLiteral("Parameter :%1 has no value.").arg(name));
        q.bindValue(QLatin1Char(':') + name, boundValue(p->second));
    }
}

QSqlQuery prepared(const Connection &connection, const QString &text)
{
    QSqlQuery q(QSqlDatabase::database(connection.sqlName(), false));
    if (!q.prepare(text)) {
        // The engine's own words; failure() says why there are none.
        const QString engine = engineMessage(q.lastError());
        throw engine.trimmed().isEmpty() ? connection.failure(q.lastError()) : Error(engine);
    }
    return q;
}

// A statement prepared for one run, its parameters bound.
QSqlQuery preparedOnce(const Connection &connection, const QString &text, const std::map<QString, QVariant> &params)
{
    QSqlQuery q = prepared(connection, text);
    bindParameters(q, placeholdersOf(text), params);
    return q;
}

// Statements that leave the tables as they are may keep their prepared
// form; any other may change a table and its column sizes.
bool keepsTheSchema(const QString &text)
{
    // Only the first word decides. A statement that starts with any other word, WITH for instance,
    // is treated as one that may change a table, and so the cache is dropped.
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
    // Quoted names and texts are taken out first, so a default text such as 'varchar(300)' is not
    // mistaken for a column type.
    for (auto it = sizes.globalMatch(withoutQuotedNames(text)); it.hasNext();) {
        const auto m = it.next();
        bool ok = false;
        const int n = m.captured(1).trimmed().toInt(&ok);
        // varchar(255) passes and varchar(300) is refused; a size that is no whole number, or is
        // left out between the brackets, fails the conversion and is refused too.
        if (!ok || n < 1 || n > 255)
            throw Error(QStringLiteral("Size of field is out of range: %1. A varchar holds 1 to 255 characters.")
                            .arg(m.captured(0)));
    }
}

} // namespace

// Finds the statement by its exact text, so texts differing in one blank are prepared separately.
// The reference stays valid while others are added, since a std::map does not move its entries,
// but not beyond forgetStatements().
Connection::Statement &Connection::statement(const QString &text)
{
    if (!m_statements)
        m_statements = std::make_unique<std::map<QString, Statement>>();
    const auto found = m_statements->find(text);
    if (found != m_statements->end())
        return found->second;

    // Stored only once both preparing and reading the sizes have succeeded; a throw from either
    // leaves nothing in the cache.
    Statement s{prepared(*this, text), placeholdersOf(text), {}};
    s.limits = m_dialect->sizeLimits(QSqlDatabase::database(m_name, false), text);
    return m_statements->emplace(text, std::move(s)).first->second;
}

void Connection::forgetStatements()
{
    m_statements.reset();
}

// Builds the same insert twice. For columns id and name, the one that runs ends in "values (?, ?)"
// and is filled by position; the one ending in "values (:id, :name)" only serves to ask for the
// sizes, because a SizeLimit names its parameter. A limit for name is found at index 1 and goes
// into m_sizes[1]. Columns without a limit keep 0.
TableInsert::TableInsert(Connection &connection, const QString &table, const QStringList &columns)
    : m_connection(connection), m_table(table), m_columns(columns), m_sizes(size_t(columns.size()), 0)
{
    m_connection.requireOpen();
    const QSqlDatabase db = QSqlDatabase::database(m_connection.sqlName(), false);
    QStringList placeholders;
    for (qsizetype c = 0; c < columns.size(); ++c)
        placeholders << QStringLiteral("?");
    const QString insert = QStringLiteral("Insert into %1 (%2) values (%3)")
                               .arg(table, columns.join(QStringLiteral(", ")), placeholders.join(QStringLiteral(", ")));
    // The sizes a Query would check, by the statement with named values.
    QStringList named;
    for (const QString &column : columns)
        named << QLatin1Char(':') + column;
    for (const SizeLimit &limit : m_connection.m_dialect->sizeLimits(db,
             QStringLiteral("Insert into %1 (%2) values (%3)")
                 .arg(table, columns.join(QStringLiteral(", ")), named.join(QStringLiteral(", ")))))
        if (const qsizetype c = columns.indexOf(limit.parameter); c >= 0)
            m_sizes[size_t(c)] = limit.size;
    m_insert = m_connection.m_dialect->prepareInsert(db, insert);
}

TableInsert::~TableInsert() = default;

// The column counts from 0 in the order given to the constructor and is not checked here. A size
// of 0 means no limit. The length is tested before the value is passed on, so a text that is too
// long never reaches the engine.
void TableInsert::setText(int column, const QString &value)
{
    const int size = m_sizes[size_t(column)];
    if (size > 0 && value.size() > size)
        throw Error(QStringLiteral("The field '%1.%2' is too small to accept the amount of data you attempted "
                                   "to add (%3 characters, at most %4).")
                        .arg(m_table, m_columns[column])
                        .arg(value.size())
                        .arg(size));
    m_insert->setText(column, value);
}

void TableInsert::setInteger(int column, int value)
{
    m_insert->setInteger(column, value);
}

void TableInsert::exec()
{
    QSqlError error;
    if (!m_insert->exec(error))
        throw m_connection.failure(error);
}

// The common start of each run. The old result goes before the new statement is even read, so if
// anything here throws after that, the query is left closed with no rows of an earlier run. The
// flag returned tells whether the statement may change tables.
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
        QSqlQuery q(QSqlDatabase::database(m_connection.sqlName(), false));
        bool done = false;
        // Values can be bound only to a prepared statement, so parameters force preparing even
        // where the dialect would rather not.
        if (m_connection.m_dialect->preparesTableStatements() || !m_params.empty()) {
            q = preparedOnce(m_connection, text, m_params);
            done = q.exec();
        } else {
            // Run as it stands: the server would refuse to prepare it.
            done = q.exec(text);
        }
        if (!done)
            throw m_connection.failure(q.lastError());
        m_rowsAffected = q.numRowsAffected();
        return;
    }
    Connection::Statement &s = m_connection.statement(text);
    for (const auto &limit : s.limits) {
        const auto param = m_params.find(limit.parameter);
        // Not an error at this point: bindParameters() below reports the missing value.
        if (param == m_params.end())
            continue;
        // Any value is measured by its text, so the number 12345 counts as 5 characters and is
        // refused by a field of 4.
        const qsizetype length = param->second.toString().size();
        if (length > limit.size)
            throw Error(QStringLiteral("The field '%1.%2' is too small to accept the amount of data you attempted "
                                       "to add (%3 characters, at most %4).")
                            .arg(limit.table, limit.column)
                            .arg(length)
                            .arg(limit.size));
    }
    bindParameters(s.query, s.placeholders, m_params);
    if (!s.query.exec())
        throw m_connection.failure(s.query.lastError());
    m_rowsAffected = s.query.numRowsAffected();
    // Done with: the engine must not hold the statement open.
    s.query.finish();
}

void Query::Open()
{
    Stream([this](const Row &row) { m_rows.push_back(row); });
    // Set after Stream(), whose begin() calls Close() and would clear it again. If Stream()
    // throws, the query stays inactive and field() refuses to read.
    m_active = true;
}

// Passes the rows on one at a time without storing them, so the size of the result does not matter
// for memory. take must copy what it wants to keep, since the same Row object is filled again for
// the next one. When reading breaks off with an error, take has already received the rows before
// it.
void Query::Stream(const std::function<void(const Row &row)> &take)
{
    const QString text = begin().first;
    // The direct read is given no parameters, so only a statement without placeholders may go that
    // way.
    if (placeholdersOf(text).isEmpty()) {
        QSqlError error;
        int columns = 0;
        const DirectRead read = m_connection.m_dialect->readDirect(
            QSqlDatabase::database(m_connection.sqlName(), false), text, take, columns, error);
        switch (read) {
        // The dialect declined; the statement goes on to the ordinary Qt query below.
        case DirectRead::NotTaken:
            break;
        case DirectRead::Done:
            m_columns = columns;
            m_row = 0;
            return;
        case DirectRead::NotPrepared: {
            // As a statement Qt could not prepare: the engine's own words.
            const QString engine = engineMessage(error);
            throw engine.trimmed().isEmpty() ? m_connection.failure(error) : Error(engine);
        }
        // Rows may have arrived before the break. Close() drops those Open() has gathered, so that
        // part of a result is never taken for the whole.
        case DirectRead::Broken: {
            const Error e = m_connection.failure(error);
            Close();
            throw e;
        }
        }
    }
    QSqlQuery q = preparedOnce(m_connection, text, m_params);
    // Must precede exec(). It lets the driver let go of rows already passed instead of keeping
    // them for moving back.
    q.setForwardOnly(true);
    if (!q.exec())
        throw m_connection.failure(q.lastError());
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
        const Error error = m_connection.failure(q.lastError());
        Close();
        throw error;
    }
    m_row = 0;
}

// Leaves m_rowsAffected alone, so the count outlives the rows; begin() resets it.
void Query::Close()
{
    m_rows.clear();
    m_row = 0;
    m_columns = 0;
    m_active = false;
}

void Query::Next()
{
    // Stops one past the last row: with 3 rows the position runs 0, 1, 2, 3 and then stays at 3.
    if (m_row < m_rows.size())
        ++m_row;
}

// The reference points into the stored rows and is valid only until the query is closed or run
// again. With 2 columns, the indexes 0 and 1 are accepted.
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

// NULL reads as 0, and so does a value that cannot be converted, so the caller cannot tell either
// from a stored 0.
int Query::FieldAsInteger(int index) const
{
    const QVariant &v = field(index);
    return v.isNull() ? 0 : v.toInt();
}

} // namespace platform
