/*
 * Holds the matches of one query and steps through them, showing the chosen element by way of
 * ModelJump. search and searchAgain fill m_found, and list copies it into the tree in the same
 * order, so one row number serves both. A change in the model only marks the matches stale; the
 * timer, the next show or the next step searches again. m_current is -1 or a valid index into
 * m_found, and each replacement of the list has to keep it so.
 */
#include "app/findwindow.h"

#include "app/modeljump.h"
#include "history/modelhistory.h"
#include "widgets/handler.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

FindWindow::FindWindow(ModelJump &jump, QWidget *owner) : QWidget(owner, Qt::Tool), m_jump(jump)
{
    setObjectName(QStringLiteral("Find"));
    setWindowTitle(QStringLiteral("Найти"));
    resize(520, 320);
    Text = new QLineEdit(this);
    Text->setObjectName(QStringLiteral("FindText"));
    Text->setClearButtonEnabled(true);
    Results = new QTreeWidget(this);
    Results->setObjectName(QStringLiteral("FindResults"));
    Results->setRootIsDecorated(false);
    Results->setUniformRowHeights(true);
    Results->setHeaderLabels({QStringLiteral("Уровень"), QStringLiteral("ID"), QStringLiteral("Имена")});
    Count = new QLabel(this);
    Count->setObjectName(QStringLiteral("FindCount"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Text);
    layout->addWidget(Results);
    layout->addWidget(Count);

    auto key = [this](const QKeySequence &sequence, auto handler) {
        auto *a = new QAction(this);
        a->setShortcut(sequence);
        addAction(a);
        connect(a, &QAction::triggered, this, [handler] { platform::runHandler(handler); });
    };
    key(QKeySequence(Qt::Key_F3), [this] { next(); });
    key(QKeySequence(Qt::SHIFT | Qt::Key_F3), [this] { previous(); });
    connect(Text, &QLineEdit::returnPressed, this, [this] { platform::runHandler([this] { search(); }); });
    connect(Results, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) {
        platform::runHandler([&] { goTo(Results->indexOfTopLevelItem(item)); });
    });

    m_refresh.setSingleShot(true);
    // With a zero interval the timer fires once control is back in the event loop. Each change
    // restarts it, so many changes within one handler cost one search.
    m_refresh.setInterval(0);
    connect(&m_refresh, &QTimer::timeout, this, [this] { refresh(); });
    connect(&m_jump.history(), &ModelHistory::changed, this, [this] {
        // Without a query there is nothing to search again.
        m_stale = !m_query.isEmpty();
        m_refresh.start();
    });
}

void FindWindow::open()
{
    if (!m_placed && parentWidget()) {
        // Below the main window, so that the element it goes to is not
        // hidden behind it; the outline is on the right.
        const QRect owner = parentWidget()->frameGeometry();
        move(owner.left(), owner.bottom() + 8);
        m_placed = true;
    }
    show();
    raise();
    activateWindow();
    Text->setFocus();
    Text->selectAll();
}

void FindWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Catches up on changes made while the window was hidden. Qt marks a widget visible before
    // sending this event, so the isVisible test in refresh passes.
    refresh();
}

void FindWindow::search()
{
    // Kept apart from the field: text typed without Enter does not alter what F3 steps through.
    m_query = Text->text();
    m_found = m_jump.root() ? FindInModel(*m_jump.root(), m_query) : QList<FoundElement>();
    m_current = m_found.isEmpty() ? -1 : 0;
    m_went = false;
    m_stale = false;
    list();
    // A second Enter goes to the first match.
    if (!m_found.isEmpty())
        Results->setFocus();
}

void FindWindow::refresh()
{
    m_refresh.stop();
    // Hidden, the list waits until it is shown or stepped through.
    if (m_stale && isVisible())
        searchAgain();
}

void FindWindow::searchAgain()
{
    // A copy, because m_found is replaced before the old match is looked for.
    const FoundElement was = m_current >= 0 ? m_found[m_current] : FoundElement();
    QList<FoundElement> found = m_jump.root() ? FindInModel(*m_jump.root(), m_query) : QList<FoundElement>();
    m_stale = false;
    // Most changes (a drag, a shift) leave the matches as they were.
    if (found == m_found)
        return;
    m_found = std::move(found);
    const auto at = std::find_if(m_found.begin(), m_found.end(),
        [&](const FoundElement &f) { return f.level == was.level && f.slot == was.slot; });
    // When the old match is gone, its row number is kept as far as the list reaches: row 4 in a
    // list cut to three becomes 2, and an empty list gives -1.
    m_current = at != m_found.end() ? int(at - m_found.begin()) : std::min(m_current, int(m_found.size()) - 1);
    list();
}

void FindWindow::list()
{
    Results->clear();
    QList<QTreeWidgetItem *> items;
    items.reserve(m_found.size());
    for (const FoundElement &f : m_found)
        items.append(new QTreeWidgetItem(QStringList{f.caption, f.id, f.names}));
    Results->addTopLevelItems(items);
    if (m_current >= 0)
        Results->setCurrentItem(items[m_current]);
    Count->setText(m_found.isEmpty() ? QStringLiteral("Ничего не найдено") : QStringLiteral("Найдено: %1").arg(m_found.size()));
}

void FindWindow::goTo(int row)
{
    // Also catches the -1 that indexOfTopLevelItem returns for an item it does not find.
    if (row < 0 || row >= m_found.size())
        return;
    m_current = row;
    m_went = true;
    const FoundElement &f = m_found[row];
    m_jump.toElement(f.level, f.slot, ModelJump::Scroll::ToMiddle);
    if (QTreeWidgetItem *item = Results->topLevelItem(row))
        Results->setCurrentItem(item);
}

void FindWindow::next()
{
    step(1);
}

void FindWindow::previous()
{
    step(-1);
}

void FindWindow::step(int by)
{
    if (m_query.isEmpty())
        return open();
    // F3 may come while the window is hidden and its list not yet refreshed; the levels and slots
    // must be current before one is gone to.
    if (m_stale)
        searchAgain();
    if (m_found.isEmpty())
        return;
    const int n = int(m_found.size());
    // Right after a search, F3 shows the current match itself.
    const int from = std::max(m_current, 0);
    // With three matches, F3 from row 2 gives 0 and Shift+F3 from row 0 gives 2. The added n is
    // needed because % keeps the sign in C++: -1 % 3 is -1. Going back always moves, so Shift+F3
    // right after a search shows the last match.
    goTo(m_went || by < 0 ? ((from + by) % n + n) % n : from);
}
