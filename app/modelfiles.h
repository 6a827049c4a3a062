#pragma once

#include "app/recentmodels.h"
#include "app/recentservers.h"
#include "edit/editcontext.h"

#include <functional>

class LoadCommand;
class QWidget;
class RecoveryKeeper;
struct RestoredModel;

namespace platform {
class Connection;
class Error;
} // namespace platform

// The commands that put a model into a file or take it out of one, and the
// question that keeps unsaved changes from going without the user's word.
class ModelFiles
{
public:
    struct Hooks
    {
        // The window's own "Save" into the open model database.
        std::function<void()> saveIntoOpenFile;
        // The model on screen is replaced: dialogs on its elements close.
        std::function<void()> hideModelDialogs;
        // Another model database took the connection, or none is open now.
        std::function<void()> databaseChanged;
    };

    ModelFiles(const EditContext &context, platform::Connection &connection, LoadCommand &load, Hooks hooks)
        : m_context(context), m_connection(connection), m_load(load), m_hooks(std::move(hooks))
    { }

    // The model database file open now; empty when none is (or the model is
    // on a server).
    QString openFile() const;
    // The file or the server URL of the model database open now; empty
    // when none is.
    QString openLocation() const;
    // Where the model on screen belongs, and at which revision: the open
    // model database, or, while it cannot be reached, the server a
    // restored copy was kept of, so that the next copy still names it.
    QString originLocation() const;
    qint64 originRevision() const;
    // How the window and its questions name the open model database: the
    // file's name, or the database and its server; empty when none is open.
    QString shownName() const;

    // Whether what the user is about to do may drop the model: yes when it
    // is unmodified, else as the user answers (a save that is cancelled
    // answers no; one that fails throws).
    bool keepChanges(QWidget *parent);

    // "Save": into the open file, else asking for one as Save As does.
    // False when the user cancelled.
    bool save(QWidget *parent);
    // The model into a file the user picks, which then is the open one;
    // from a server, with the designed tables and their rows read there.
    bool saveAs(QWidget *parent);
    // An empty model with no file open, as at start.
    void newModel(QWidget *parent);
    // "Load", after the question.
    void load(QWidget *parent);
    // A model of the recent list, as "Load" loads it.
    void openRecent(QWidget *parent, const QString &path);
    // "Открыть модель на сервере…": asks where, then loads as "Load" does;
    // a refusal is shown and asked again with the login kept, but for its
    // password, until the model loads or the user cancels.
    void openServer(QWidget *parent);

    // A model kept for recovery becomes the model, unsaved, on its file
    // again when that file is still there; the keeper takes its copy over.
    void restore(RestoredModel &restored, RecoveryKeeper &keeper);

    RecentModels &recent() { return m_recent; }
    RecentServers &recentServers() { return m_servers; }

private:
    // "Save" into the open model database; when the server closed the
    // connection, once more on a new one. False when the user cancelled
    // the login the new connection asked for.
    bool saveIntoOpenDatabase(QWidget *parent);
    // A new connection to the open model database's server, asking for the
    // password when the lost one was given one. False when cancelled.
    bool reconnect(QWidget *parent, const QString &words);
    // Why a save was refused when the database gave no text for it.
    static platform::Error saveFailure(const platform::Error &e);
    QString serverUnreachable(const QString &words) const;

    void writeNewFile(const QString &path);
    // No model database is open, as at start.
    void closeFile();

    EditContext m_context;
    platform::Connection &m_connection;
    LoadCommand &m_load;
    Hooks m_hooks;
    RecentModels m_recent;
    RecentServers m_servers;
    // The server a restored model belongs to while it is not open.
    QString m_detachedOrigin;
    qint64 m_detachedRevision = 0;
};
