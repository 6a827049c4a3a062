/*
 * Shows the model as a tree of levels and elements and jumps to the row the user picks. A change
 * in the history or of the level shown starts a timer; refresh() then compares a digest of the
 * model with the last one, rebuilds rows and tree only if they differ, and moves the bold mark to
 * the level on screen. Each tree item carries its level's path and its slot, which serve both the
 * jump and finding the row again after a rebuild.
 */
#include "app/outlinewindow.h"

#include "app/modeljump.h"
#include "edit/modelsearch.h"
#include "history/modelhistory.h"
#include "model/levelcaption.h"
#include "model/model.h"
#include "widgets/handler.h"

#include <QHash>
#include <QHeaderView>
#include <QSet>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int PathRole = Qt::UserRole;
constexpr int SlotRole = Qt::UserRole + 1;

// Rows come out parent first, each at most one deeper than the row before, as rebuild() needs. The
// root is at depth 0 and its element in slot 3 at depth 1; that element's child level follows at
// depth 2 with path {3} and slot -1. The path is shared by the whole recursion, so each push needs
// its pop.
void addLevel(const list &level, LevelPath &path, const QString &caption, int depth, QList<OutlineRow> &rows)
{
    rows.append({depth, caption, path, -1});
    for (int i = 0; i < MaxElements; ++i) {
        const ElementSlot &slot = level.ElementSlots[i];
        if (!slot.Used)
            continue;
        const body &e = *slot.Element;
        const QString id = ShownID(e);
        const QString names = ShownNames(e);
        rows.append({depth + 1, id.isEmpty() ? names : names.isEmpty() ? id : id + QStringLiteral("  ") + names, path, i});
        if (e.Decomposed && e.Child) {
            path.push_back(i);
            addLevel(*e.Child, path, ChildLevelCaption(e), depth + 2, rows);
            path.pop_back();
        }
    }
}

QVariant pathValue(const LevelPath &path)
{
    return QVariant::fromValue(QList<int>(path.begin(), path.end()));
}

LevelPath pathOf(const QTreeWidgetItem *item)
{
    const QList<int> path = item->data(0, PathRole).value<QList<int>>();
    return LevelPath(path.begin(), path.end());
}

// Which rows are open, kept over a rebuild.
QString keyOf(const LevelPath &path, int slot)
{
    // Path {3, 0} with slot 5 gives "3.0./5", and the row of that level itself "3.0./-1". Keys go
    // by position, so a renamed element keeps its row open.
    QString key;
    for (int s : path)
        key += QString::number(s) + QLatin1Char('.');
    return key + QLatin1Char('/') + QString::number(slot);
}

size_t digestOf(const list &level, size_t seed)
{
    for (int i = 0; i < MaxElements; ++i) {
        const ElementSlot &slot = level.ElementSlots[i];
        if (!slot.Used)
            continue;
        const body &e = *slot.Element;
        // A field that changes a row's text or place must be hashed here, or the tree goes stale.
        // Position and size are left out, so dragging an element rebuilds nothing.
        seed = qHashMulti(seed, i, int(e.Kind), e.ID, e.UpperName, e.LowerName, e.SwitchNum, e.TableMade, e.TableName,
            e.Decomposed);
        if (e.Decomposed && e.Child)
            seed = digestOf(*e.Child, qHash(-1, seed));
    }
    // Where a level ends, so that the same elements one level up differ.
    return qHash(-2, seed);
}

} // namespace

size_t OutlineDigest(const list &root)
{
    return digestOf(root, 0);
}

QList<OutlineRow> OutlineRows(const list &root)
{
    QList<OutlineRow> rows;
    LevelPath path;
    addLevel(root, path, RootLevelCaption(), 0, rows);
    return rows;
}

OutlineWindow::OutlineWindow(ModelJump &jump, QWidget *owner) : QWidget(owner, Qt::Tool), m_jump(jump)
{
    setObjectName(QStringLiteral("Outline"));
    setWindowTitle(QStringLiteral("Структура модели"));
    resize(320, 460);
    Tree = new QTreeWidget(this);
    Tree->setObjectName(QStringLiteral("OutlineTree"));
    Tree->setHeaderHidden(true);
    Tree->setUniformRowHeights(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Tree);

    // Changes come in bursts (a step begun and committed): one look after
    // them is enough.
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(0);
    connect(&m_refresh, &QTimer::timeout, this, [this] { refresh(); });
    connect(&m_jump.history(), &ModelHistory::changed, &m_refresh, qOverload<>(&QTimer::start));
    connect(Tree, &QTreeWidget::itemActivated, this,
        [this](QTreeWidgetItem *item) { platform::runHandler([&] { choose(item); }); });
    connect(Tree, &QTreeWidget::itemClicked, this,
        [this](QTreeWidgetItem *item) { platform::runHandler([&] { choose(item); }); });
}

void OutlineWindow::open()
{
    // Placed beside the owner once; later openings leave the window where the user moved it.
    if (!m_placed && parentWidget()) {
        const QRect owner = parentWidget()->frameGeometry();
        move(owner.right() + 8, owner.top());
        m_placed = true;
    }
    show();
    raise();
    activateWindow();
}

void OutlineWindow::levelShown()
{
    m_refresh.start();
}

void OutlineWindow::showEvent(QShowEvent *event)
{
    // refresh() skips a hidden window, so changes made meanwhile are caught up with here.
    QWidget::showEvent(event);
    refresh();
}

void OutlineWindow::refresh()
{
    m_refresh.stop();
    if (!isVisible() || !m_jump.root())
        return;
    const size_t digest = OutlineDigest(*m_jump.root());
    // Empty rows force the first build whatever the digest; after that the root's row is there.
    if (digest != m_digest || m_rows.isEmpty()) {
        m_digest = digest;
        m_rows = OutlineRows(*m_jump.root());
        rebuild();
    }
    markShown();
}

void OutlineWindow::rebuild()
{
    // Open rows and the current one are noted as keys, since clear() deletes the items.
    QSet<QString> open;
    for (QTreeWidgetItemIterator it(Tree); *it; ++it)
        if ((*it)->isExpanded())
            open.insert(keyOf(pathOf(*it), (*it)->data(0, SlotRole).toInt()));
    const bool first = Tree->topLevelItemCount() == 0;
    QString current;
    if (const QTreeWidgetItem *item = Tree->currentItem())
        current = keyOf(pathOf(item), item->data(0, SlotRole).toInt());

    // These point at items about to be deleted. With no mark left, markShown() also marks and
    // opens the shown level anew after the rebuild.
    m_marked = nullptr;
    m_levels.clear();
    Tree->clear();
    // Built apart and put in at once: the tree then lays out once, not
    // once an item.
    QList<QTreeWidgetItem *> parents;
    QList<QTreeWidgetItem *> tops;
    QList<QTreeWidgetItem *> expand;
    QTreeWidgetItem *currentItem = nullptr;
    for (const OutlineRow &row : m_rows) {
        // Holds the chain of items above this row: after a row at depth 3 it has four entries, and
        // a next row at depth 1 cuts it to the root, its parent.
        parents.resize(row.depth);
        auto *item = parents.isEmpty() ? new QTreeWidgetItem : new QTreeWidgetItem(parents.back());
        item->setText(0, row.text);
        item->setData(0, PathRole, pathValue(row.level));
        item->setData(0, SlotRole, row.slot);
        if (parents.isEmpty())
            tops.append(item);
        parents.append(item);
        if (row.slot < 0)
            m_levels.insert(row.level, item);
        const QString key = keyOf(row.level, row.slot);
        // The first time, the root level is open.
        if (open.contains(key) || (first && row.depth == 0))
            expand.append(item);
        if (key == current)
            currentItem = item;
    }
    Tree->addTopLevelItems(tops);
    // An item can be expanded only once it is in the tree, hence the list gathered above.
    for (QTreeWidgetItem *item : expand)
        item->setExpanded(true);
    if (currentItem)
        Tree->setCurrentItem(currentItem);
}

QTreeWidgetItem *OutlineWindow::itemOf(const LevelPath &level, int slot) const
{
    const QVariant path = pathValue(level);
    for (QTreeWidgetItemIterator it(Tree); *it; ++it)
        if ((*it)->data(0, SlotRole).toInt() == slot && (*it)->data(0, PathRole) == path)
            return *it;
    return nullptr;
}

void OutlineWindow::markShown()
{
    QTreeWidgetItem *shown = m_jump.shownLevel() ? m_levels.value(PathOf(*m_jump.shownLevel())) : nullptr;
    // While the level stays the same, the user's own folding and scrolling are left alone.
    if (shown == m_marked)
        return;
    if (m_marked) {
        QFont plain = m_marked->font(0);
        plain.setBold(false);
        m_marked->setFont(0, plain);
    }
    m_marked = shown;
    if (!shown)
        return;
    QFont bold = shown->font(0);
    bold.setBold(true);
    shown->setFont(0, bold);
    for (QTreeWidgetItem *up = shown->parent(); up; up = up->parent())
        up->setExpanded(true);
    shown->setExpanded(true);
    Tree->scrollToItem(shown);
}

void OutlineWindow::choose(QTreeWidgetItem *item)
{
    if (!item)
        return;
    // A row may be older than the model until the timer fires; if its path leads nowhere, the jump
    // returns false and nothing happens.
    const int slot = item->data(0, SlotRole).toInt();
    if (slot < 0)
        m_jump.toLevel(pathOf(item));
    else
        m_jump.toElement(pathOf(item), slot, ModelJump::Scroll::IntoView);
}
