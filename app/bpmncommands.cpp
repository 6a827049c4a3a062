/*
 * Carries the model out to a BPMN file and a BPMN file into a new model database. Both commands
 * ask for their paths through the dialogs of platform::seams(), end quietly when a dialog returns
 * an empty path, and add a suffix when the chosen name has none.
 */
#include "app/bpmncommands.h"

#include "app/modelfiles.h"
#include "bpmn/bpmnexport.h"
#include "bpmn/bpmnimport.h"
#include "model/state.h"
#include "widgets/seams.h"

#include <QDir>
#include <QFileInfo>

void BpmnCommands::exportModel(QWidget *dialogParent)
{
    const QString open = m_files.openFile();
    // completeBaseName drops only the last suffix: /work/plan.v2.db suggests /work/plan.v2.bpmn.
    const QString suggested = open.isEmpty() ? QDir::home().filePath(QStringLiteral("model.bpmn"))
                                             : QFileInfo(open).path() + QLatin1Char('/')
            + QFileInfo(open).completeBaseName() + QStringLiteral(".bpmn");
    QString path = platform::seams().saveFile(dialogParent, suggested, QStringLiteral("BPMN 2.0 (*.bpmn)"));
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".bpmn");
    ExportBpmnFile(*m_model.RootLevel, path);
}

void BpmnCommands::importModel(QWidget *dialogParent)
{
    const QString bpmn = platform::seams().openFile(dialogParent, QString());
    if (bpmn.isEmpty())
        return;
    const QFileInfo from(bpmn);
    QString target = platform::seams().saveFile(dialogParent,
        from.path() + QLatin1Char('/') + from.completeBaseName() + QStringLiteral(".db"),
        QStringLiteral("Model databases (*.db);;All files (*)"));
    if (target.isEmpty())
        return;
    if (QFileInfo(target).suffix().isEmpty())
        target += QStringLiteral(".db");
    // The import comes first, since it makes the file that openRecent opens. If it throws, nothing
    // is opened; the message on what was left out waits until after the opening.
    const QString leftOut = ImportBpmnFile(bpmn, target);
    m_files.openRecent(dialogParent, target);
    if (!leftOut.isEmpty())
        platform::seams().messageBox(leftOut);
}
