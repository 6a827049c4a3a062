/*
 * Hands FileName to the openFile seam and replaces it only with a non-empty answer.
 */
#include "widgets/opendialog.h"

#include "widgets/seams.h"

namespace platform {

bool OpenDialog::Execute(QWidget *parent)
{
    const QString chosen = seams().openFile(parent, FileName);
    if (chosen.isEmpty())
        return false;
    FileName = chosen;
    return true;
}

} // namespace platform
