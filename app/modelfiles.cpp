#include "app/modelfiles.h"

#include "app/loadcommand.h"
#include "core/error.h"
#include "core/shownpath.h"
#include "database/database.h"
#include "database/serverlocation.h"
#include "history/modelhistory.h"
#include "recovery/recoverykeeper.h"
#include "recovery/recoveryoffer.h"
#include "storage/modelfilewrite.h"
#include "storage/servertables.h"
#include "widgets/handler.h"
#include "widgets/seams.h"
#include "widgets/serverdialog.h"

#include <QDir>
#include <QFileInfo>
#include <QWidget>

#include <utility>

namespace {

const QString fileTypes = QStringLiteral("Model databases (*.db);;All files (*)");

bool sameFile(const QString &a, const QString &b)
{
    const QFileInfo x(a);
    const QFileInfo y(b);
    if (x.exists() && y.exists())
        return x.canonicalFilePath() == y.canonicalFilePath();
    return x.absoluteFilePath() == y.absoluteFilePath();
}

} // namespace

QString ModelFiles::openFile() const
{
    if (!m_connection.Connected())
        return QString();
    const QString location = m_connection.dataSource();
    return platform::ServerLocation::isServerUrl(location) ? QString() : location;
}

QString ModelFiles::openLocation() const
{
    return m_connection.Connected() ? m_connection.dataSource() : QString();
}

// A restored model stays detached until the connection is given another
// database, by a load, an open or a save as.
QString ModelFiles::originLocation() const
{
    if (m_connection.Connected())
        return m_connection.dataSource();
    return m_connection.ConnectionString().isEmpty() ? m_detachedOrigin : QString();
}

qint64 ModelFiles::originRevision() const
{
    if (m_connection.Connected())
        return m_context.diagram.LoadedRevision;
    return m_connection.ConnectionString().isEmpty() ? m_detachedRevision : 0;
}

QString ModelFiles::shownName() const
{
    const QString location = openLocation();
    if (!platform::ServerLocation::isServerUrl(location))
        return QFileInfo(location).fileName();
    const platform::ServerLocation server = platform::ServerLocation::parse(location);
    return QStringLiteral("%1 (%2)").arg(server.database, server.host);
}

bool ModelFiles::keepChanges(QWidget *parent)
{
    if (!m_context.history.modified())
        return true;
    const QString name = shownName();
    const QString question = name.isEmpty()
        ? QStringLiteral("Сохранить модель?")
        : QStringLiteral("Сохранить изменения в %1?").arg(name);
    switch (platform::seams().saveQuestion(parent, question)) {
    case platform::SaveAnswer::Save:
        return save(parent);
    case platform::SaveAnswer::Discard:
        return true;
    case platform::SaveAnswer::Cancel:
        break;
    }
    return false;
}

bool ModelFiles::save(QWidget *parent)
{
    if (!m_connection.Connected())
        return saveAs(parent);
    if (!saveIntoOpenDatabase(parent))
        return false;
    if (const QString file = openFile(); !file.isEmpty())
        m_recent.add(file);
    return true;
}

bool ModelFiles::saveIntoOpenDatabase(QWidget *parent)
{
    // A save is one transaction: one that lost its connection wrote
    // nothing, and the same save on a new connection meets the same check
    // of the revision it was loaded at.
    QString words;
    if (!m_connection.lost()) {
        try {
            m_hooks.saveIntoOpenFile();
            return true;
        } catch (const platform::Error &e) {
            if (!m_connection.lost())
                throw saveFailure(e);
            words = e.message();
        }
    }
    if (!reconnect(parent, words))
        return false;
    try {
        m_hooks.saveIntoOpenFile();
    } catch (const platform::Error &e) {
        if (m_connection.lost())
            throw platform::Error(serverUnreachable(e.message()));
        throw saveFailure(e);
    }
    return true;
}

platform::Error ModelFiles::saveFailure(const platform::Error &e)
{
    if (e.message().trimmed().isEmpty())
        return platform::Error(QStringLiteral("The model was not saved: the database gave no reason."));
    return e;
}

QString ModelFiles::serverUnreachable(const QString &words) const
{
    QString why = words.trimmed();
    if (why.isEmpty())
        why = QStringLiteral("the connection was closed");
    return QStringLiteral("Модель не сохранена: сервер %1 недоступен (%2). Изменения не потеряны; попробуйте ещё раз.")
        .arg(shownName(), why);
}

bool ModelFiles::reconnect(QWidget *parent, const QString &words)
{
    QString location = m_connection.dataSource();
    QString password;
    if (m_connection.passwordTyped()) {
        // The password typed for the lost connection was not kept: asked
        // again, with the rest of the login filled in.
        const platform::ServerLogin kept = RecentServers::loginOf(location);
        platform::ServerLogin login = kept;
        if (!platform::seams().serverLogin(parent, {kept}, login))
            return false;
        password = std::exchange(login.password, QString());
        if (login.host != kept.host || login.port != kept.port || login.database != kept.database)
            throw platform::Error(QStringLiteral("The model was not saved: %1 is not the database it was loaded "
                                                 "from. Save it there with \"Сохранить как…\".")
                                      .arg(platform::ShownPath(RecentServers::urlOf(login))));
        location = RecentServers::urlOf(login);
    }
    try {
        m_connection.reopen(location, password);
    } catch (const platform::Error &e) {
        // The server's own words, without the location the message names.
        const QString prefix =
            QStringLiteral("Cannot connect to %1: ").arg(platform::ServerLocation::parse(location).url());
        const QString message = e.message();
        throw platform::Error(serverUnreachable(
            message.startsWith(prefix) ? message.mid(prefix.size()) : message.isEmpty() ? words : message));
    }
    m_hooks.databaseChanged();
    return true;
}

bool ModelFiles::saveAs(QWidget *parent)
{
    const QString open = openFile();
    const QString suggested = open.isEmpty() ? QDir::homePath() + QStringLiteral("/model.db") : open;
    QString path = platform::seams().saveFile(parent, suggested, fileTypes);
    if (path.isEmpty())
        return false;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".db");
    // Into the open file itself: a plain save, which keeps the file's own
    // guard against writing over another editor's model.
    if (!open.isEmpty() && sameFile(path, open))
        return save(parent);
    writeNewFile(path);
    m_recent.add(path);
    return true;
}

void ModelFiles::writeNewFile(const QString &path)
{
    DiagramState &d = m_context.diagram;
    ModelFileSeed seed;
    seed.copyOf = openFile();
    // A model on a server: its designed tables come from there.
    if (seed.copyOf.isEmpty() && m_connection.Connected())
        seed.tablesOf = &m_connection;
    const ModelRows rows = CollectModelRows(*d.RootLevel);
    StoredRevision revision;
    QString unread;
    try {
        revision = WriteModelFile(path, rows, seed);
    } catch (const ServerTablesUnread &e) {
        // A server that is down must not keep the model from a file: it is
        // written with the designed tables' fields by name, as told.
        unread = e.message();
        seed.tablesOf = nullptr;
        revision = WriteModelFile(path, rows, seed);
    }

    // Only once the file is whole does the connection move to it.
    platform::Connection moved;
    moved.setConnectionString(platform::Connection::connectionStringFor(path));
    moved.Open();
    m_connection.swap(moved);
    d.LoadedRevision = revision.Number;
    m_context.history.markSaved();
    m_hooks.databaseChanged();
    if (!unread.isEmpty()) {
        QStringList tables;
        for (const DesignedColumns &table : rows.tables)
            tables << table.table;
        m_context.window.tellUser(
            QStringLiteral("The model was saved in %1, but its designed tables %2 hold only their fields' names "
                           "there, without types or rows: the model database on the server could not be read (%3).")
                .arg(platform::ShownPath(path), tables.join(QStringLiteral(", ")), unread));
    }
}

void ModelFiles::newModel(QWidget *parent)
{
    if (!keepChanges(parent))
        return;
    closeFile();
    LoadedModel empty;
    m_load.replaceModel(empty);
    m_hooks.databaseChanged();
}

void ModelFiles::closeFile()
{
    m_connection.Close();
    m_connection.setConnectionString(QString());
    m_context.diagram.LoadedRevision = 0;
    m_detachedOrigin.clear();
    m_detachedRevision = 0;
}

void ModelFiles::load(QWidget *parent)
{
    if (!keepChanges(parent))
        return;
    if (m_load.run(parent) && !openFile().isEmpty())
        m_recent.add(openFile());
}

void ModelFiles::openRecent(QWidget *parent, const QString &path)
{
    if (!QFileInfo(path).isFile()) {
        m_recent.remove(path);
        m_context.window.tellUser(
            QStringLiteral("%1 no longer exists, so it was taken off the recent models.").arg(platform::ShownPath(path)));
        return;
    }
    if (!keepChanges(parent))
        return;
    m_load.open(path);
    m_recent.add(path);
}

void ModelFiles::openServer(QWidget *parent)
{
    if (!keepChanges(parent))
        return;
    QList<platform::ServerLogin> offered = m_servers.logins();
    platform::ServerLogin login;
    for (;;) {
        if (!platform::seams().serverLogin(parent, offered, login))
            return;
        bool loaded = false;
        // A refusal is shown as any error is, and the dialog comes back
        // filled in with what was typed, but for the password.
        platform::runHandler([&] {
            m_load.open(RecentServers::urlOf(login), login.password);
            loaded = true;
        });
        login.password.clear();
        if (loaded)
            break;
        offered.removeAll(login);
        offered.prepend(login);
    }
    m_servers.add(login);
}

void ModelFiles::restore(RestoredModel &restored, RecoveryKeeper &keeper)
{
    DiagramState &d = m_context.diagram;
    const QString origin = restored.copy.origin;
    closeFile();
    auto reopen = [&](const QString &location, const QString &password) {
        platform::Connection reopened;
        reopened.setConnectionString(platform::Connection::connectionStringFor(location));
        reopened.setPassword(password);
        reopened.Open();
        // A database that lost the model's tables would take the next save
        // nowhere: said now, before the model is worked on.
        QStringList missing{QStringLiteral("Objects"), QStringLiteral("Arches"), QStringLiteral("Relations")};
        for (const QString &table : reopened.GetTableNames())
            missing.removeIf([&](const QString &name) { return name.compare(table, Qt::CaseInsensitive) == 0; });
        if (!missing.isEmpty())
            throw platform::Error(QStringLiteral("в %1 нет таблиц модели (%2).")
                                      .arg(platform::ShownPath(location), missing.join(QStringLiteral(", "))));
        m_connection.swap(reopened);
        d.LoadedRevision = restored.copy.revision;
    };
    QString lost;
    if (platform::ServerLocation::isServerUrl(origin)) {
        // Only the server can say whether the database is still there.
        try {
            reopen(origin, QString());
        } catch (const platform::Error &e) {
            lost = e.message();
            if (platform::WantsPassword(lost)) {
                // The copy keeps no password: asked as "Открыть модель на
                // сервере…" asks, with the copy's server filled in.
                const platform::ServerLogin kept = RecentServers::loginOf(origin);
                platform::ServerLogin login = kept;
                if (!platform::seams().serverLogin(dynamic_cast<QWidget *>(&m_context.window), {login}, login)) {
                    lost = QStringLiteral("no password was given for %1.").arg(platform::ShownPath(origin));
                } else if (login.host != kept.host || login.port != kept.port || login.database != kept.database) {
                    lost = QStringLiteral("%1 is not the database the model was kept of.")
                               .arg(platform::ShownPath(RecentServers::urlOf(login)));
                } else {
                    try {
                        reopen(RecentServers::urlOf(login), login.password);
                        lost.clear();
                    } catch (const platform::Error &again) {
                        lost = again.message();
                    }
                }
                login.password.clear();
            }
        }
    } else if (!origin.isEmpty() && QFileInfo(origin).isFile()) {
        try {
            reopen(origin, QString());
        } catch (const platform::Error &e) {
            lost = e.message();
        }
    } else if (!origin.isEmpty()) {
        lost = QStringLiteral("%1 no longer exists.").arg(platform::ShownPath(origin));
    }
    // Kept, the server is still offered the next time, when it may be back.
    if (!lost.isEmpty() && platform::ServerLocation::isServerUrl(origin)) {
        m_detachedOrigin = origin;
        m_detachedRevision = restored.copy.revision;
    }
    m_load.replaceModel(restored.model);
    m_hooks.databaseChanged();
    keeper.adopt(std::move(restored.copy));
    // Unsaved, and with no step that leads back to nothing.
    m_context.history.forget();
    if (!lost.isEmpty())
        m_context.window.tellUser(
            QStringLiteral("The model was restored without the %1 it belonged to: %2 Save it with "
                           "\"Сохранить как…\".")
                .arg(platform::ServerLocation::isServerUrl(origin) ? QStringLiteral("model database")
                                                                   : QStringLiteral("file"),
                    lost));
}
