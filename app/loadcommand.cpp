#include "app/loadcommand.h"

#include "edit/levelnavigator.h"
#include "platform/database.h"
#include "platform/opendialog.h"
#include "storage/modelfile.h"

void LoadCommand::run(QWidget *dialogParent)
{
    // A cancel after an earlier choice would read that file again over the
    // model on screen, losing what was drawn since; it does nothing.
    if (!m_dialog.Execute(dialogParent) && !m_dialog.FileName.isEmpty())
        return;
    OpenedModel opened = OpenModel(m_dialog.FileName);
    m_connection.swap(*opened.connection);
    m_databaseChanged();
    // Rows that read as no element still are the file's model: only a file
    // with no rows at all leaves the drawn model on screen.
    if (!opened.fileEmpty)
        show(opened);
    // The connection used until now closes with the spare that holds it.
}

void LoadCommand::show(OpenedModel &opened)
{
    m_context.drawLevel(Erase);
    m_hideModelDialogs();

    DiagramState &d = m_context.diagram;
    d.RootLevel = std::move(opened.model.RootLevel);
    d.CurrentLevel = d.RootLevel.get();
    d.SelectedSlot = nullptr;
    d.TableSlots = opened.model.TableSlots;
    d.TableCount = opened.model.TableCount;

    // A pick, drag or resize pointed into the old model.
    InteractionState &p = m_context.pointer;
    p.ArchPending = 0;
    p.ArchFirst = nullptr;
    p.ArchSecond = nullptr;
    p.Dragging = 0;
    p.ResizeCorner = 0;

    m_context.window.setLevelCaption(rootLevelCaption());
    m_context.drawLevel(Normal);
}
