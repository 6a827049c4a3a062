#pragma once

#include <QString>

class QWidget;

namespace platform {

// The file-open dialog as a component: it remembers the last chosen name.
class OpenDialog
{
public:
    // Shows the dialog (through the seam); answers whether a file was chosen.
    // A cancel keeps FileName as it was.
    bool Execute(QWidget *parent);

    QString FileName;
};

} // namespace platform
