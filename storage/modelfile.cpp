#include "storage/modelfile.h"

#include "platform/database.h"
#include "platform/error.h"
#include "storage/schema.h"
#include "storage/snapshot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

OpenedModel OpenModel(const QString &path, OpenMode mode, const TableSnapshot::TableRead &tableRead)
{
    OpenedModel opened;
    opened.connection = std::make_unique<platform::Connection>();
    platform::Connection &c = *opened.connection;
    c.setConnectionString(platform::Connection::connectionStringFor(path));
    c.setReadOnly(mode == OpenMode::ReadOnly);
    c.Open();
    platform::Query query(c);
    c.BeginTrans();
    try {
        TableSnapshot rows(c, query, tableRead);
        opened.model = ModelReader(rows).read();
        opened.fileEmpty = rows.empty();
        opened.unread = rows.unread();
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

namespace {

// The folders above path that are not there yet, the deepest first.
QStringList missingFolders(const QString &path)
{
    QStringList missing;
    for (QString dir = QFileInfo(path).absolutePath(); !QFileInfo::exists(dir);) {
        missing << dir;
        const QString up = QFileInfo(dir).absolutePath();
        if (up == dir)
            break;
        dir = up;
    }
    return missing;
}

// Removes the folders made for a file that was not made; rmdir leaves any
// that something else has filled meanwhile.
void removeFolders(const QStringList &made)
{
    for (const QString &folder : made)
        QDir().rmdir(folder);
}

} // namespace

void CreateModelDatabase(const QString &path)
{
    const QStringList made = missingFolders(path);
    if (!made.isEmpty() && !QDir().mkpath(made.first())) {
        removeFolders(made);
        throw platform::Error(
            QStringLiteral("Cannot create %1: the folder %2 cannot be made.").arg(path, made.first()));
    }
    QFile file(path);
    // NewOnly fails when the path exists, even if it appeared a moment ago.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        const bool exists = file.exists();
        const QString reason = file.errorString();
        removeFolders(made);
        throw platform::Error(exists ? QStringLiteral("%1 already exists; a new model database is never "
                                                      "written over a file.")
                                           .arg(path)
                                     : QStringLiteral("Cannot create %1: %2").arg(path, reason));
    }
    file.close();
    try {
        platform::Connection c;
        c.setConnectionString(platform::Connection::connectionStringFor(path));
        c.Open();
        platform::Query q(c);
        c.BeginTrans();
        // The Create statements of a save, without the Drops: nothing is there yet.
        const auto &statements = TableStatements();
        for (size_t i = 1; i < statements.size(); i += 2) {
            q.SQL = QStringList{statements[i]};
            q.ExecSQL();
        }
        c.CommitTrans();
    } catch (...) {
        QFile::remove(path);
        removeFolders(made);
        throw;
    }
}
