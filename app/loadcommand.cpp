#include "app/loadcommand.h"

#include "core/shownpath.h"
#include "database/database.h"
#include "database/serverlocation.h"
#include "edit/levelnavigator.h"
#include "history/modelhistory.h"
#include "model/levelcaption.h"
#include "storage/modelfile.h"
#include "widgets/opendialog.h"

bool LoadCommand::run(QWidget *dialogParent)
{
    // A cancel after an earlier choice would read that file again over the
    // model on screen, losing what was drawn since; it does nothing.
    if (!m_dialog.Execute(dialogParent) && !m_dialog.FileName.isEmpty())
        return false;
    open(m_dialog.FileName);
    return true;
}

void LoadCommand::open(const QString &path, const QString &password)
{
    OpenedModel opened = OpenModel(path, OpenMode::ReadWrite, {}, password);
    // The next dialog starts at the file loaded last, however it was chosen.
    if (!platform::ServerLocation::isServerUrl(path))
        m_dialog.FileName = path;
    const bool fromServer = platform::ServerLocation::isServerUrl(m_connection.dataSource());
    m_connection.swap(*opened.connection);
    // Even a file that holds no model: a save there must not write over
    // one saved meanwhile.
    m_context.diagram.LoadedRevision = opened.revision.Number;
    m_databaseChanged();
    // Rows that read as no element still are the file's model: only a file
    // with no rows at all leaves the drawn model on screen.
    if (!opened.fileEmpty)
        replaceModel(opened.model);
    else
        warnOfTablesLeftBehind(fromServer);
    if (const QString note = opened.unread.note(); !note.isEmpty())
        m_context.window.tellUser(note);
    // The connection used until now closes with the spare that holds it.
}

void LoadCommand::warnOfTablesLeftBehind(bool fromServer)
{
    // The model on screen stays, but its designed tables were made in the
    // model database used before; a save here keeps their names and keys, and a later
    // load would find no fields for them.
    const QStringList here = m_connection.GetTableNames();
    QStringList missing;
    const DiagramState &d = m_context.diagram;
    for (int i = 0; i < d.TableCount; ++i) {
        const ElementSlot *slot = d.TableSlots[i];
        if (slot && slot->Used && !here.contains(slot->Element->TableName, Qt::CaseInsensitive))
            missing << slot->Element->TableName;
    }
    if (!missing.isEmpty())
        m_context.window.tellUser(QStringLiteral("%1 holds no model, so the model on screen stays. It lacks the "
                                                 "designed tables %2, which are in the %3 used before: a save "
                                                 "here keeps their names and keys but not their fields.")
                                      .arg(platform::ShownPath(m_connection.dataSource()),
                                          missing.join(QStringLiteral(", ")),
                                          fromServer ? QStringLiteral("model database") : QStringLiteral("file")));
}

void LoadCommand::replaceModel(LoadedModel &model)
{
    m_context.drawLevel(Erase);
    m_hideModelDialogs();

    DiagramState &d = m_context.diagram;
    d.RootLevel = std::move(model.RootLevel);
    d.CurrentLevel = d.RootLevel.get();
    d.SelectedSlot = nullptr;
    d.TableSlots = model.TableSlots;
    d.TableCount = model.TableCount;

    // A pick, drag or resize pointed into the old model.
    m_context.pointer.letGo();

    // No step leads back to the model that was replaced.
    m_context.history.reset();
    m_context.window.setLevelCaption(RootLevelCaption());
    m_context.drawLevel(Normal);
}
