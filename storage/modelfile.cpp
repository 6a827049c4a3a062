#include "storage/modelfile.h"

#include "platform/database.h"
#include "platform/error.h"
#include "platform/newfolders.h"
#include "platform/serverlocation.h"
#include "platform/shownpath.h"
#include "storage/schema.h"
#include "storage/snapshot.h"

#include <QFile>
#include <QFileInfo>

OpenedModel OpenModel(const QString &path, OpenMode mode, const TableSnapshot::TableRead &tableRead,
    const QString &password)
{
    OpenedModel opened;
    opened.connection = std::make_unique<platform::Connection>();
    platform::Connection &c = *opened.connection;
    c.setConnectionString(platform::Connection::connectionStringFor(path));
    c.setReadOnly(mode == OpenMode::ReadOnly);
    c.setPassword(password);
    c.Open();
    platform::Query query(c);
    c.BeginTrans();
    try {
        TableSnapshot rows(c, query, tableRead);
        opened.model = ModelReader(rows).read();
        opened.fileEmpty = rows.empty();
        opened.unread = rows.unread();
        opened.revision = ReadRevision(c, query);
    } catch (...) {
        try {
            c.RollbackTrans();
        } catch (const platform::Error &) {
            // The read's own error says more.
        }
        throw;
    }
    // Only read: nothing to commit, the read lock ends.
    c.RollbackTrans();
    return opened;
}

// Without the Drops of a save: nothing is there yet.
void CreateModelTables(platform::Connection &c)
{
    platform::Query q(c);
    c.BeginTrans();
    try {
        const auto &statements = TableStatements();
        for (size_t i = 1; i < statements.size(); i += 2) {
            q.SQL = QStringList{statements[i]};
            q.ExecSQL();
        }
        c.CommitTrans();
    } catch (...) {
        try {
            c.RollbackTrans();
        } catch (const platform::Error &) { }
        throw;
    }
}

namespace {

// A database on a server is made by its owner; a model is put into one
// that holds none yet.
void createOnServer(const QString &url)
{
    platform::Connection c;
    c.setConnectionString(platform::Connection::connectionStringFor(url));
    c.Open();
    QStringList present;
    for (const QString &table : c.GetTableNames())
        for (const char *model : {"Objects", "Arches", "Relations"})
            if (table.compare(QLatin1String(model), Qt::CaseInsensitive) == 0)
                present << table;
    if (!present.isEmpty())
        throw platform::Error(QStringLiteral("%1 already holds the model tables %2; a new model database is never "
                                             "written over one.")
                                  .arg(url, present.join(QStringLiteral(", "))));
    CreateModelTables(c);
}

} // namespace

void CreateModelDatabase(const QString &path)
{
    if (platform::ServerLocation::isServerUrl(path))
        return createOnServer(path);
    const QString dir = QFileInfo(path).absolutePath();
    platform::NewFolders made;
    if (!made.make(dir)) {
        made.removeEmpty();
        throw platform::Error(QStringLiteral("Cannot create %1: the folder %2 cannot be made; choose another place.")
                                  .arg(platform::ShownPath(path), platform::ShownPath(dir)));
    }
    QFile file(path);
    // NewOnly fails when the path exists, even if it appeared a moment ago.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        const bool exists = file.exists();
        const QString reason = file.errorString();
        made.removeEmpty();
        throw platform::Error(exists ? QStringLiteral("%1 already exists; a new model database is never "
                                                      "written over a file.")
                                           .arg(platform::ShownPath(path))
                                     : QStringLiteral("Cannot create %1: %2").arg(platform::ShownPath(path), reason));
    }
    file.close();
    try {
        platform::Connection c;
        c.setConnectionString(platform::Connection::connectionStringFor(path));
        c.Open();
        CreateModelTables(c);
    } catch (...) {
        QFile::remove(path);
        made.removeEmpty();
        throw;
    }
}
