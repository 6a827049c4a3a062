#pragma once

#include "model/levelpath.h"

#include <QMap>
#include <QTimer>
#include <QWidget>

class ModelJump;
class QTreeWidget;
class QTreeWidgetItem;

// One line of the outline: a level under its caption, or an element of a
// level with its ID and names. Depth is the indentation.
struct OutlineRow
{
    int depth = 0;
    QString text;
    LevelPath level;
    int slot = -1; // -1 for the level itself

    bool operator==(const OutlineRow &) const = default;
};

// The rows of the whole tree: each level, its elements in slot order, and
// under a decomposed process the level it decomposes into.
QList<OutlineRow> OutlineRows(const list &root);
// A digest of all the rows hold, far cheaper than the rows: a change of it
// is what makes the tree be built again.
size_t OutlineDigest(const list &root);

// "Структура модели": the tree of the levels and their elements, in a
// window of its own beside the main window. It follows the model as it
// changes and marks the level shown; choosing a level or an element shows
// it in the main window.
class OutlineWindow : public QWidget
{
    Q_OBJECT
public:
    OutlineWindow(ModelJump &jump, QWidget *owner);

    // "Структура модели…": shows the window, beside its owner the first
    // time, and brings it to the front.
    void open();
    // The main window shows another level.
    void levelShown();
    // The rows as they stand, for the model as it was last seen.
    const QList<OutlineRow> &rows() const { return m_rows; }
    // The item of a row, null when there is none.
    QTreeWidgetItem *itemOf(const LevelPath &level, int slot) const;

    QTreeWidget *Tree;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Brings the tree up to the model, unless hidden (then when shown).
    void refresh();
    void rebuild();
    void markShown();
    void choose(QTreeWidgetItem *item);

    ModelJump &m_jump;
    QList<OutlineRow> m_rows;
    size_t m_digest = 0;
    QTimer m_refresh;
    bool m_placed = false;
    QTreeWidgetItem *m_marked = nullptr;
    // The item of each level, by its path.
    QMap<LevelPath, QTreeWidgetItem *> m_levels;
};
