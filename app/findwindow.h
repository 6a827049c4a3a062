#pragma once

#include "edit/modelsearch.h"

#include <QTimer>
#include <QWidget>

class ModelJump;
class QLabel;
class QLineEdit;
class QTreeWidget;

// "Найти": a text searched in every level's IDs, names and table names, the
// matches listed with their level's caption; choosing one, or the next or
// previous with F3 and Shift+F3, shows its level in the main window with the
// element picked in the middle of the view.
class FindWindow : public QWidget
{
    Q_OBJECT
public:
    FindWindow(ModelJump &jump, QWidget *owner);

    // "Найти…": shows the window, below its owner the first time, with its
    // text selected, to be typed over.
    void open();
    // Lists the matches of the text typed; the first is made current.
    void search();
    // F3 and Shift+F3: the match after or before the current one, wrapping
    // round at the ends. Without a search yet, opens the window.
    void next();
    void previous();
    // Shows the match of a row of the list.
    void goTo(int row);

    const QList<FoundElement> &matches() const { return m_found; }
    int current() const { return m_current; }

    QLineEdit *Text;
    QTreeWidget *Results;
    QLabel *Count;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The model changed: the list is searched again, keeping the current
    // match where it is still there.
    void refresh();
    void searchAgain();
    void list();
    void step(int by);

    ModelJump &m_jump;
    QString m_query;
    QList<FoundElement> m_found;
    int m_current = -1;
    // The current match was gone to, not only listed.
    bool m_went = false;
    bool m_stale = false;
    bool m_placed = false;
    QTimer m_refresh;
};
