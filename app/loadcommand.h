#pragma once

#include "edit/editcontext.h"

#include <functional>

class QWidget;
struct LoadedModel;

namespace platform {
class Connection;
class OpenDialog;
} // namespace platform

// "Load": picks a model database, reads it whole on a connection of its
// own and only then lets it take the place of the model and connection in
// use. A failed load changes nothing; a database that holds no model
// connects and keeps the model on screen, so a drawn model can be saved
// into a new file.
class LoadCommand
{
public:
    // hideModelDialogs runs when the model on screen is replaced,
    // databaseChanged whenever another file takes the connection.
    LoadCommand(const EditContext &context, platform::OpenDialog &dialog, platform::Connection &connection,
        std::function<void()> hideModelDialogs, std::function<void()> databaseChanged)
        : m_context(context), m_dialog(dialog), m_connection(connection),
          m_hideModelDialogs(std::move(hideModelDialogs)), m_databaseChanged(std::move(databaseChanged))
    { }

    // Asks for a file and loads it; false when the user cancels.
    bool run(QWidget *dialogParent);
    // Loads the file at path, or the database a server URL names, as if it
    // had been chosen.
    void open(const QString &path, const QString &password = {});
    // The model takes the place of the one on screen, shown from its root,
    // with a history that starts anew.
    void replaceModel(LoadedModel &model);

private:
    // fromServer: the model database used before is on a server.
    void warnOfTablesLeftBehind(bool fromServer);

    EditContext m_context;
    platform::OpenDialog &m_dialog;
    platform::Connection &m_connection;
    std::function<void()> m_hideModelDialogs;
    std::function<void()> m_databaseChanged;
};
