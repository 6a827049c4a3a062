#pragma once

#include "storage/revision.h"

#include <QWidget>

class QLabel;
class QPushButton;

// Word that another editor saved the model open: who and when, with the
// two ways on. A small tool window over the corner of its main window that
// shows without taking the focus and blocks nothing; "Оставить мою" only
// closes it.
class SaveNotice : public QWidget
{
    Q_OBJECT
public:
    explicit SaveNotice(QWidget *mainWindow);

    // Shows the save, or the newer one in place of the one shown.
    void tell(const StoredRevision &revision);

    QLabel *Said;
    QPushButton *OpenTheirs; // "Открыть их версию"
    QPushButton *KeepMine;   // "Оставить мою"

signals:
    void openTheirsClicked();

private:
    void placeOverCorner();
};
