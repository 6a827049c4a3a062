#include "database/sqlitedialect.h"

#include "core/error.h"
#include "core/shownpath.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlDriver>
#include <QSqlQuery>

#include <sqlite3.h>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#include <map>
#include <mutex>

namespace platform {

namespace {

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

// The engine's primary result codes that a message tells apart, and the
// extended ones (primary | n << 8).
enum {
    Busy = 5, Locked = 6, ReadOnly = 8, IoError = 10, Corrupt = 11, Full = 13, CantOpen = 14, NotADatabase = 26
};
enum {
    ReadOnlyRollback = ReadOnly | 3 << 8,
    ReadOnlyMoved = ReadOnly | 4 << 8,
    ReadOnlyDirectory = ReadOnly | 6 << 8,
    IoErrorRead = IoError | 1 << 8,
    IoErrorShortRead = IoError | 2 << 8,
};

// Why a file could not be opened or its schema read: the classic text
// where the file is no database, otherwise what the engine says.
QString openFailure(const QString &file, const QSqlError &e)
{
    const QString path = ShownPath(file);
    const QString engine = engineMessage(e);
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
        throw Error(engineMessage(q.lastError()));
    std::vector<std::pair<QString, QString>> columns;
    while (q.next())
        columns.emplace_back(q.value(1).toString(), q.value(2).toString());
    if (q.lastError().isValid())
        throw Error(engineMessage(q.lastError()));
    return columns;
}

// Adds and opens the engine's connection and proves the file by reading
// its schema; answers why not, having removed it again, or nothing.
QString attach(const QString &name, const QString &path, int busyTimeout, bool readOnly, bool queryOnly)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(path);
    QStringList options{QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeout)};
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
        QSqlDatabase::removeDatabase(name);
    }
    return failure;
}

// The engine's own handle under Qt's connection, where both use one and the
// same SQLite library: a handle of another copy must not be shared.
sqlite3 *handleOf(const QSqlDatabase &db)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    sqlite3 *access = *static_cast<sqlite3 *const *>(handle.constData());
    if (!access)
        return nullptr;
    static std::once_flag asked;
    static bool sameLibrary = false;
    std::call_once(asked, [&] {
        QSqlQuery q(db);
        sameLibrary = q.exec(QStringLiteral("select sqlite_source_id()")) && q.next()
            && q.value(0).toString() == QLatin1String(sqlite3_sourceid());
    });
    return sameLibrary ? access : nullptr;
}

QString engineText(sqlite3 *access)
{
    return QString(reinterpret_cast<const QChar *>(sqlite3_errmsg16(access)));
}

// A refused step as Qt's driver reports it: a generic error's own code
// comes from the reset.
QSqlError stepError(sqlite3 *access, sqlite3_stmt *statement, int code)
{
    QString text;
    if (code == SQLITE_ERROR) {
        code = sqlite3_reset(statement);
        text = engineText(access);
    } else {
        text = engineText(access);
        sqlite3_reset(statement);
    }
    return QSqlError(QStringLiteral("Unable to fetch row"), text, QSqlError::ConnectionError, QString::number(code));
}

struct Finalize
{
    void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, Finalize>;

// Prepared through the handle, as Qt's driver prepares: throws
// platform::Error with the engine's words when refused.
Statement prepare(sqlite3 *access, const QString &text, QSqlError *error = nullptr, bool *more = nullptr)
{
    sqlite3_stmt *statement = nullptr;
    const void *tail = nullptr;
    const int code = sqlite3_prepare16_v2(
        access, text.utf16(), int((text.size() + 1) * qsizetype(sizeof(QChar))), &statement, &tail);
    if (more)
        *more = tail && !QString(static_cast<const QChar *>(tail)).trimmed().isEmpty();
    if (code != SQLITE_OK) {
        sqlite3_finalize(statement);
        const QSqlError e(QStringLiteral("Unable to execute statement"), engineText(access),
            QSqlError::StatementError, QString::number(code));
        if (!error)
            throw Error(engineMessage(e));
        *error = e;
        return nullptr;
    }
    return Statement(statement);
}

// The many rows of a save at the engine's own pace: no statement text, no
// name to look up and no value to convert but the texts themselves.
class SqliteInsert final : public PreparedInsert
{
public:
    SqliteInsert(sqlite3 *access, Statement statement)
        : m_access(access), m_statement(std::move(statement)),
          m_texts(size_t(sqlite3_bind_parameter_count(m_statement.get())))
    {
    }
    void setText(int column, const QString &value) override
    {
        // Kept until the row is inserted, so that the engine may read it in place.
        QString &kept = m_texts[size_t(column)];
        kept = value;
        sqlite3_bind_text16(m_statement.get(), column + 1, kept.isNull() ? static_cast<const void *>(u"") : kept.utf16(),
            int(kept.size() * qsizetype(sizeof(QChar))), SQLITE_STATIC);
    }
    void setInteger(int column, int value) override { sqlite3_bind_int(m_statement.get(), column + 1, value); }
    bool exec(QSqlError &error) override
    {
        const int code = sqlite3_step(m_statement.get());
        if (code == SQLITE_DONE || code == SQLITE_ROW) {
            sqlite3_reset(m_statement.get());
            return true;
        }
        error = stepError(m_access, m_statement.get(), code);
        return false;
    }

private:
    sqlite3 *m_access;
    Statement m_statement;
    std::vector<QString> m_texts;
};

} // namespace

std::unique_ptr<PreparedInsert> SqliteDialect::prepareInsert(const QSqlDatabase &db, const QString &insert) const
{
    sqlite3 *access = handleOf(db);
    if (!access)
        return Dialect::prepareInsert(db, insert);
    return std::make_unique<SqliteInsert>(access, prepare(access, insert));
}

DirectRead SqliteDialect::readDirect(const QSqlDatabase &db, const QString &select, const RowTaker &take,
    int &columns, QSqlError &error) const
{
    sqlite3 *access = handleOf(db);
    if (!access)
        return DirectRead::NotTaken;
    bool more = false;
    const Statement statement = prepare(access, select, &error, &more);
    if (!statement)
        return error.isValid() ? DirectRead::NotPrepared : DirectRead::NotTaken;
    // Qt's driver refuses a text of several statements in words of its own.
    if (more)
        return DirectRead::NotTaken;
    sqlite3_stmt *s = statement.get();
    columns = sqlite3_column_count(s);
    std::vector<QVariant> row(static_cast<size_t>(columns));
    int code;
    while ((code = sqlite3_step(s)) == SQLITE_ROW) {
        // Each value as Qt's driver makes it of the engine's storage class.
        for (int i = 0; i < columns; ++i) {
            QVariant &value = row[size_t(i)];
            switch (sqlite3_column_type(s, i)) {
            case SQLITE_BLOB:
                value = QByteArray(static_cast<const char *>(sqlite3_column_blob(s, i)), sqlite3_column_bytes(s, i));
                break;
            case SQLITE_INTEGER:
                value = qint64(sqlite3_column_int64(s, i));
                break;
            case SQLITE_FLOAT:
                value = sqlite3_column_double(s, i);
                break;
            case SQLITE_NULL:
                value = QVariant(QMetaType::fromType<QString>());
                break;
            default: {
                // Qt's driver asks the engine for UTF-16; Qt decodes valid
                // UTF-8 to the same text faster, but for a leading byte
                // order mark, which it drops. Anything else goes the
                // engine's way, whose repairs are its own.
                const auto *utf8 = reinterpret_cast<const char *>(sqlite3_column_text(s, i));
                const QByteArrayView bytes(utf8, sqlite3_column_bytes(s, i));
                if (!bytes.startsWith("\xef\xbb\xbf") && bytes.isValidUtf8())
                    value = QString::fromUtf8(bytes);
                else
                    value = QString(reinterpret_cast<const QChar *>(sqlite3_column_text16(s, i)),
                        sqlite3_column_bytes16(s, i) / qsizetype(sizeof(QChar)));
                break;
            }
            }
        }
        take(row);
    }
    if (code != SQLITE_DONE) {
        error = stepError(access, s, code);
        return DirectRead::Broken;
    }
    return DirectRead::Done;
}

namespace {

// What stands at a path that is there but is neither a regular file nor a
// folder, in words; empty for anything else. Opening one would block on it
// or read what was never a database.
QString specialKind(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("именованный канал (FIFO)");
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return QStringLiteral("устройство");
    if (S_ISSOCK(st.st_mode))
        return QStringLiteral("сокет");
#endif
    return {};
}

} // namespace

void SqliteDialect::open(const QString &name, const QString &path, const OpenSettings &settings) const
{
    if (path.isEmpty())
        throw Error(QStringLiteral("Could not find file ''."));
    if (!QFileInfo(path).isFile()) {
        if (const QString kind = specialKind(path); !kind.isEmpty())
            throw Error(QStringLiteral("%1 — не файл, а %2: модель хранится в файле базы данных SQLite.")
                            .arg(ShownPath(path), kind));
        throw Error(QStringLiteral("Could not find file '%1'.").arg(ShownPath(path)));
    }
    const Header header = readHeader(path);
    if (!header.readable)
        throw Error(QStringLiteral("Cannot open '%1': %2.").arg(ShownPath(path), header.error));
    if (!header.database)
        throw Error(QStringLiteral("Unrecognized database format '%1'.").arg(ShownPath(path)));

    // A connection that can only read cannot end the write-ahead log when
    // it is the last to close, and leaves -wal and -shm beside the file. A
    // read-write connection that refuses every change reads the same and
    // lets the engine clean up; where it cannot open, only reading is left.
    const bool queryOnly = settings.readOnly && header.writeAheadLog && QFileInfo(path).isWritable();
    QString failure = attach(name, path, settings.busyTimeout, settings.readOnly && !queryOnly, queryOnly);
    if (!failure.isEmpty() && queryOnly)
        failure = attach(name, path, settings.busyTimeout, true, false);
    if (!failure.isEmpty())
        throw Error(failure);
}

QString SqliteDialect::failure(const QSqlError &e, const QString &shownPath) const
{
    const QString engine = engineMessage(e);
    const QString elsewhere = QStringLiteral("save with \"Сохранить как…\"");
    const int code = resultCode(e);
    if (code == ReadOnlyMoved)
        return QStringLiteral("Cannot write %1: the file was moved, replaced or deleted after it was opened, so what "
                              "is written would reach no file. To keep your version, %2.")
            .arg(shownPath, elsewhere);
    if (code == IoErrorRead || code == IoErrorShortRead)
        return QStringLiteral("Cannot read %1: the disk reported an error (%2). Check the disk that holds it.")
            .arg(shownPath, engine);
    switch (code & 0xff) {
    case Full:
        return QStringLiteral("Cannot write %1: the disk that holds it is full. Free space on that disk and save "
                              "again, or %2 onto another disk.")
            .arg(shownPath, elsewhere);
    case ReadOnly:
        return QStringLiteral("Cannot write %1: the file or its folder is read-only (%2). Ask for write access to "
                              "it, or %3 into a folder you may write.")
            .arg(shownPath, engine, elsewhere);
    case CantOpen:
        return QStringLiteral("Cannot write %1: %2. The journal beside it cannot be made; check that its folder may "
                              "be written, or %3 elsewhere.")
            .arg(shownPath, engine, elsewhere);
    case IoError:
        return QStringLiteral("Cannot write %1: the disk reported an error (%2). Check the disk that holds it, or "
                              "%3 onto another disk.")
            .arg(shownPath, engine, elsewhere);
    case Busy:
    case Locked:
        return QStringLiteral("%1: %2. Another program is writing to it; try again when it has finished.")
            .arg(shownPath, engine);
    default:
        return engine;
    }
}

QStringList SqliteDialect::tables(const QSqlDatabase &db) const
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("select type, name from sqlite_master where type in ('table', 'view')")))
        throw Error(engineMessage(q.lastError()));
    QStringList tables, views;
    while (q.next()) {
        const QString name = q.value(1).toString();
        if (!name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
            (q.value(0).toString() == QLatin1String("view") ? views : tables) << name;
    }
    if (q.lastError().isValid())
        throw Error(engineMessage(q.lastError()));
    return tables + views;
}

std::vector<SizeLimit> SqliteDialect::sizeLimits(const QSqlDatabase &db, const QString &text) const
{
    // SQLite stores a text of any length in a varchar column; the model's
    // files refuse one longer than declared, as the classic engine did.
    static const QRegularExpression insert(
        QStringLiteral("^\\s*insert\\s+into\\s+(\\[[^\\]]+\\]|\\w+)\\s*\\(([^)]*)\\)\\s*values\\s*\\(([^)]*)\\)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto unquoted = [](QString name) {
        name = name.trimmed();
        if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
            return name.mid(1, name.size() - 2);
        return name;
    };
    std::vector<SizeLimit> limits;
    const auto m = insert.match(text);
    if (!m.hasMatch())
        return limits;
    const QString table = unquoted(m.captured(1));
    std::map<QString, int> sizes;
    for (const auto &[name, size] : columns(db, table))
        sizes[name.toLower()] = size;
    const QStringList columns = m.captured(2).split(QLatin1Char(','));
    const QStringList values = m.captured(3).split(QLatin1Char(','));
    for (int i = 0; i < columns.size() && i < values.size(); ++i) {
        const QString value = values[i].trimmed();
        const auto size = sizes.find(unquoted(columns[i]).toLower());
        if (value.startsWith(QLatin1Char(':')) && size != sizes.end() && size->second > 0)
            limits.push_back({value.mid(1), table, unquoted(columns[i]), size->second});
    }
    return limits;
}

std::vector<std::pair<QString, int>> SqliteDialect::columns(const QSqlDatabase &db, const QString &table) const
{
    std::vector<std::pair<QString, int>> sized;
    for (const auto &[name, type] : columnsOf(db, table))
        sized.emplace_back(name, varcharSize(type));
    return sized;
}

bool SqliteDialect::isView(const QSqlDatabase &db, const QString &table) const
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select type from sqlite_master where name = ? collate nocase"));
    q.addBindValue(table);
    if (!q.exec())
        throw Error(engineMessage(q.lastError()));
    return q.next() && q.value(0).toString().compare(QLatin1String("view"), Qt::CaseInsensitive) == 0;
}

QString SqliteDialect::beginRead() const
{
    return QStringLiteral("BEGIN");
}

QString SqliteDialect::beginWrite() const
{
    // Deferred, the first write of two savers could meet a lock only after
    // both had read; taking the write lock first makes the second wait.
    return QStringLiteral("BEGIN IMMEDIATE");
}

QString SqliteDialect::selectInOrder(const QString &table) const
{
    return QStringLiteral("Select * from %1").arg(table);
}

} // namespace platform
