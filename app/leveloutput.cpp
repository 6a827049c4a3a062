/*
 * Draws the level that is current at the moment of the call, into a file whose suffix picks the
 * format or on a printer, and does nothing more when the dialog is cancelled.
 */
#include "app/leveloutput.h"

#include "model/levelcaption.h"
#include "model/state.h"
#include "picture/levelpicture.h"
#include "picture/vectorfiles.h"
#include "widgets/seams.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinter>

void LevelOutput::exportLevel(QWidget *dialogParent)
{
    const list &level = *m_model.CurrentLevel;
    const QString caption = LevelCaption(level);
    const QString path = platform::seams().saveFile(dialogParent, QDir::home().filePath(caption + QStringLiteral(".svg")),
        QStringLiteral("SVG (*.svg);;PNG (*.png)"));
    if (path.isEmpty())
        return;
    // Only what follows the last dot counts, in lower case: "plan.v2.PNG" gives "png", while a
    // name with no dot gives an empty suffix.
    const QString suffix = QFileInfo(path).suffix().toLower();
    // The file the dialog named, as named: any name but a PNG's gets an SVG.
    const LevelPicture picture(level);
    if (suffix == QLatin1String("png"))
        return WriteLevelPng(picture, path);
    WriteLevelSvg(level, picture, caption, path);
}

void LevelOutput::printLevel(QWidget *dialogParent)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(LevelCaption(*m_model.CurrentLevel));
    // Set before the dialog, so that what is chosen there has the last word.
    printer.setPageOrientation(QPageLayout::Landscape);
    if (platform::seams().printDialog(printer, dialogParent))
        PaintLevelPages(printer, {m_model.CurrentLevel});
}
