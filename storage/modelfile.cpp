/*
 * Reads a stored model whole and makes new, empty model databases. OpenModel connects and hands
 * the connection to ReadModel, which reads rows and revision in one transaction and returns them
 * with the connection. CreateModelDatabase goes one way for a server URL and another for a file,
 * and both ways end in createTables, which commits the tables together. Failures leave as
 * exceptions, and the file way first removes what it made.
 */
#include "storage/modelfile.h"

#include "core/error.h"
#include "core/newfolders.h"
#include "core/shownpath.h"
#include "database/database.h"
#include "database/serverlocation.h"
#include "database/serverteam.h"
#include "database/transaction.h"
#include "storage/schema.h"
#include "storage/snapshot.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>

#include <functional>

OpenedModel OpenModel(const QString &path, OpenMode mode, const TableSnapshot::TableRead &tableRead,
    const QString &password)
{
    auto connection = std::make_unique<platform::Connection>();
    connection->setConnectionString(platform::Connection::connectionStringFor(path));
    connection->setReadOnly(mode == OpenMode::ReadOnly);
    connection->setPassword(password);
    connection->Open();
    return ReadModel(std::move(connection), tableRead);
}

OpenedModel ReadModel(std::unique_ptr<platform::Connection> connection, const TableSnapshot::TableRead &tableRead)
{
    OpenedModel opened;
    // The result owns the connection from here, so a throw below closes it. The query, transaction
    // and snapshot are declared later and so are destroyed before it.
    opened.connection = std::move(connection);
    platform::Connection &c = *opened.connection;
    platform::Query query(c);
    platform::Transaction read(c);
    TableSnapshot rows(c, query, tableRead);
    opened.model = ModelReader(rows).read();
    opened.fileEmpty = rows.empty();
    opened.unread = rows.unread();
    // Read before the transaction ends, so that the revision belongs to the rows just read and not
    // to a save made in between.
    opened.revision = ReadRevision(c, query);
    // Only read: nothing to commit, the read lock ends.
    read.rollback();
    return opened;
}

namespace {

// In one transaction, with what else the new model holds.
void createTables(platform::Connection &c, const std::function<void()> &alsoMake = {})
{
    platform::Query q(c);
    platform::Transaction make(c);
    // Without the Drops of a save: nothing is there yet.
    const auto &statements = TableStatements();
    // The statements come in pairs, a drop and then its create, so the odd places are the creates:
    // of six, 1, 3 and 5 run.
    for (size_t i = 1; i < statements.size(); i += 2) {
        q.SQL = QStringList{statements[i]};
        q.ExecSQL();
    }
    // Before the commit, so that a throw from alsoMake leaves the tables uncommitted too.
    if (alsoMake)
        alsoMake();
    make.commit();
}

} // namespace

void CreateModelTables(platform::Connection &c)
{
    createTables(c);
}

namespace {

// A database on a server is made by its owner; a model is put into one
// that holds none yet.
void createOnServer(const QString &url, const QString &team)
{
    platform::Connection c;
    c.setConnectionString(platform::Connection::connectionStringFor(url));
    c.Open();
    // A recorded group alone still makes it a model database.
    const QStringList modelTables{QStringLiteral("Objects"), QStringLiteral("Arches"), QStringLiteral("Relations"),
        platform::TeamTable()};
    // Names are compared without case, so a table "objects" counts as Objects. All matches are
    // gathered for the message.
    QStringList present;
    for (const QString &table : c.GetTableNames())
        if (modelTables.contains(table, Qt::CaseInsensitive))
            present << table;
    if (!present.isEmpty())
        throw platform::Error(QStringLiteral("%1 already holds the model tables %2; a new model database is never "
                                             "written over one.")
                                  .arg(url, present.join(QStringLiteral(", "))));
    if (team.isEmpty())
        return CreateModelTables(c);
    // false: hand back the connection opened above, without trying to open it.
    const QSqlDatabase db = QSqlDatabase::database(c.sqlName(), false);
    // The role is taken before any table is made, since the maker of a table owns it. An empty
    // answer means success.
    if (const QString why = platform::ActAsTeam(db, team); !why.isEmpty())
        throw platform::Error(QStringLiteral("Cannot make the model in %1: %2").arg(url, why));
    createTables(c, [&] { platform::RecordTeam(db, team); });
}

} // namespace

void CreateModelDatabase(const QString &path, const QString &team)
{
    if (platform::ServerLocation::isServerUrl(path))
        return createOnServer(path, team);
    // Refused before a folder or file is touched.
    if (!team.isEmpty())
        throw platform::Error(QStringLiteral("Cannot create %1 for the group %2: a group owns a model on a server, "
                                             "never a file.")
                                  .arg(platform::ShownPath(path), team));
    const QString dir = QFileInfo(path).absolutePath();
    platform::NewFolders made;
    if (!made.make(dir)) {
        // Some folders of the path may have been made before one failed.
        made.removeEmpty();
        throw platform::Error(QStringLiteral("Cannot create %1: the folder %2 cannot be made; choose another place.")
                                  .arg(platform::ShownPath(path), platform::ShownPath(dir)));
    }
    QFile file(path);
    // NewOnly fails when the path exists, even if it appeared a moment ago.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        // The state and the reason are taken before the clean-up, which could change them.
        const bool exists = file.exists();
        const QString reason = file.errorString();
        made.removeEmpty();
        throw platform::Error(exists ? QStringLiteral("%1 already exists; a new model database is never "
                                                      "written over a file.")
                                           .arg(platform::ShownPath(path))
                                     : QStringLiteral("Cannot create %1: %2").arg(platform::ShownPath(path), reason));
    }
    // The file is left empty, which SQLite takes as a new database.
    file.close();
    try {
        // Declared inside the try, so the connection is closed before the handler removes its
        // file.
        platform::Connection c;
        c.setConnectionString(platform::Connection::connectionStringFor(path));
        c.Open();
        CreateModelTables(c);
    } catch (...) {
        // NewOnly proved that this call made the file, so no one else's is deleted. It goes before
        // the folders, which are removed only when empty.
        QFile::remove(path);
        made.removeEmpty();
        throw;
    }
}
