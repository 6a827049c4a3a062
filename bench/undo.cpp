#include "generatedmodel.h"
#include "timing.h"

#include "canvas/canvas.h"
#include "draw/draw.h"
#include "edit/editcontext.h"
#include "edit/elementcommands.h"
#include "edit/historyview.h"
#include "edit/levelnavigator.h"
#include "edit/pointercontroller.h"
#include "history/modelhistory.h"
#include "model/geometry.h"
#include "model/state.h"

#include <QGuiApplication>
#include <QPoint>

#include <malloc.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <optional>
#include <random>
#include <vector>

using platform::MouseButton;

namespace {

constexpr int Changes = 1000;
constexpr unsigned Seed = 20261216;

// The main window without a window: menus and messages lead nowhere.
class QuietWindow final : public EditorWindow
{
public:
    bool arches = false;
    int refusals = 0;

    void setLevelCaption(const QString &) override { }
    bool archMode() const override { return arches; }
    void openElementMenu(ElementKind, bool, int, int) override { }
    void openCanvasMenu(int, int) override { }
    void tellUser(const QString &) override { ++refusals; }
    void elementDeleted(const ElementSlot &) override { }
    void openArchMenu(int, int, int) override { }
    void showBand(const QRect &) override { }
    void showCanvasRect(const QRect &) override { }
};

// The editing classes wired to one history as the main window wires them.
struct Editor
{
    DiagramState diagram;
    InteractionState pointer;
    platform::Canvas canvas;
    QuietWindow window;
    ModelHistory history{diagram};
    EditContext context{diagram, pointer, canvas, window, history};
    HistoryView view{context};
    ElementCommands commands{context};
    PointerController controller{context};
    LevelNavigator navigator{context};

    explicit Editor(std::unique_ptr<list> root)
    {
        history.setObserver(view);
        platform::PrepareCanvas(canvas);
        diagram.RootLevel = std::move(root);
        diagram.CurrentLevel = diagram.RootLevel.get();
    }
    list &level() { return *diagram.CurrentLevel; }
};

template <typename Visit> void forEachLevel(list &level, Visit &&visit)
{
    visit(level);
    for (ElementSlot &slot : level.ElementSlots)
        if (slot.Used && slot.Element->Decomposed && slot.Element->Child)
            forEachLevel(*slot.Element->Child, visit);
}

// As a load lists them: every object with a designed table.
void listTables(DiagramState &d)
{
    d.TableCount = 0;
    forEachLevel(*d.RootLevel, [&d](list &level) {
        for (ElementSlot &slot : level.ElementSlots)
            if (slot.Used && slot.Element->TableMade)
                d.TableSlots[d.TableCount++] = &slot;
    });
}

// Chunks glibc serves by mmap are not in uordblks; a large block may go
// either way as the threshold moves, so both are counted.
size_t heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

int elementsOf(const list &level)
{
    return int(std::count_if(
        level.ElementSlots.begin(), level.ElementSlots.end(), [](const ElementSlot &s) { return s.Used; }));
}

double mib(double bytes)
{
    return bytes / (1024.0 * 1024.0);
}

// The fingerprint of a 10,000-element model is megabytes of text; only its
// digest is kept, so that it never counts in the heap measured.
QString digestOf(const list &root)
{
    return FingerprintDigest(ModelFingerprint(root));
}

// Where presses land, worked out as PointerController scans the level: in
// slot order, the first element whose box holds the point is hit, and a
// selected element's corner zone starts a resize.
class Aim
{
public:
    explicit Aim(const list &level) : m_level(level) { }

    // A point that hits the element of slot first, away from every corner
    // zone before it; at its corner zone when corner is given.
    std::optional<QPoint> on(int slot, bool corner = false) const
    {
        const body &e = *m_level.ElementSlots[slot].Element;
        std::vector<QPoint> candidates;
        if (corner) {
            candidates = {{e.X + e.Length - 1, e.Y + e.Width - 1}, {e.X + 1, e.Y + 1}, {e.X + e.Length - 1, e.Y + 1},
                {e.X + 1, e.Y + e.Width - 1}};
        } else {
            candidates.push_back({e.X + e.Length / 2, e.Y + e.Width / 2});
            const int step = std::max(3, std::min(e.Length, e.Width) / 6);
            for (int y = e.Y + 1; y < e.Y + e.Width; y += step)
                for (int x = e.X + 1; x < e.X + e.Length; x += step)
                    candidates.push_back({x, y});
        }
        for (const QPoint &p : candidates)
            if (ContainsPoint(e, p.x(), p.y()) && (HitCorner(e, p.x(), p.y()) != 0) == corner && reaches(slot, p))
                return p;
        return std::nullopt;
    }

    // A point inside the element of slot and no other, for the first end of
    // an arch: that press scans on past the element it hits, and a second
    // element under the point would finish the arch there.
    std::optional<QPoint> onlyOn(int slot) const
    {
        const body &e = *m_level.ElementSlots[slot].Element;
        const int step = std::max(3, std::min(e.Length, e.Width) / 6);
        for (int y = e.Y + 1; y < e.Y + e.Width; y += step)
            for (int x = e.X + 1; x < e.X + e.Length; x += step)
                if (HitCorner(e, x, y) == 0 && alone(slot, {x, y}))
                    return QPoint(x, y);
        return std::nullopt;
    }

    // A point that no element holds or has a corner zone at.
    std::optional<QPoint> empty(std::mt19937 &random) const
    {
        std::uniform_int_distribution<int> x(-150, 1650), y(-150, 1150);
        for (int tries = 0; tries < 500; ++tries) {
            const QPoint p(x(random), y(random));
            bool free = true;
            for (const ElementSlot &s : m_level.ElementSlots)
                if (s.Used && (ContainsPoint(*s.Element, p.x(), p.y()) || HitCorner(*s.Element, p.x(), p.y())))
                    free = false;
            if (free)
                return p;
        }
        return std::nullopt;
    }

private:
    bool reaches(int slot, QPoint p) const
    {
        for (int i = 0; i < slot; ++i) {
            const ElementSlot &s = m_level.ElementSlots[i];
            if (s.Used && (ContainsPoint(*s.Element, p.x(), p.y()) || HitCorner(*s.Element, p.x(), p.y())))
                return false;
        }
        return true;
    }
    bool alone(int slot, QPoint p) const
    {
        for (int i = 0; i < MaxElements; ++i) {
            const ElementSlot &s = m_level.ElementSlots[i];
            if (i != slot && s.Used && ContainsPoint(*s.Element, p.x(), p.y()))
                return false;
        }
        return reaches(slot, p);
    }

    const list &m_level;
};

enum Action { CreateProcess, CreateObject, CreateSwitch, Move, Resize, Shift, Link, Name, Delete, Decompose, Kinds };

const char *actionName(int a)
{
    static const char *names[] = {"create process", "create object", "create switch", "move", "resize", "shift", "arch",
        "name", "delete", "decompose"};
    return names[a];
}

// Makes changes of every kind through the editing classes, as a user at the
// canvas would, with a fixed seed.
class User
{
public:
    User(Editor &editor, unsigned seed) : m_editor(editor), m_random(seed) { }

    std::array<int, Kinds> tried{};
    std::array<int, Kinds> recorded{};
    int tablesDeleted = 0;

    // One change; navigates first now and then, so that the changes spread
    // over the levels.
    void change()
    {
        navigate();
        static constexpr std::array<int, Kinds> weights{5, 5, 4, 20, 10, 5, 10, 14, 14, 3};
        std::discrete_distribution<int> pick(weights.begin(), weights.end());
        const int before = m_editor.history.stack().count();
        int action = pick(m_random);
        // What cannot be done on the level shown gives way to a creation, a
        // delete, or the level above.
        while (!attempt(action)) {
            const int other = CreateProcess + below(3);
            if (attempt(other)) {
                action = other;
                break;
            }
            if (attempt(Delete)) {
                action = Delete;
                break;
            }
            m_editor.navigator.upperLevel();
        }
        ++tried[action];
        recorded[action] += m_editor.history.stack().count() - before;
    }

private:
    int below(int n) { return int(m_random() % unsigned(n)); }
    int between(int low, int high) { return low + below(high - low + 1); }

    void navigate()
    {
        DiagramState &d = m_editor.diagram;
        if (d.CurrentLevel != d.RootLevel.get() && below(8) == 0) {
            m_editor.navigator.upperLevel();
            return;
        }
        if (below(8) != 0)
            return;
        // Down into a child level made before.
        const auto parent = target([](const body &e) { return e.Kind == Process && e.Decomposed; });
        if (!parent)
            return;
        click(parent->second);
        m_editor.navigator.decompose();
    }

    std::vector<int> slotsWhere(const std::function<bool(const body &)> &fits)
    {
        std::vector<int> found;
        const list &level = m_editor.level();
        for (int i = 0; i < MaxElements; ++i)
            if (level.ElementSlots[i].Used && fits(*level.ElementSlots[i].Element))
                found.push_back(i);
        return found;
    }

    // A random element that fits and that a press can reach, with the point.
    std::optional<std::pair<int, QPoint>> target(
        const std::function<bool(const body &)> &fits, bool corner = false, bool alone = false)
    {
        std::vector<int> found = slotsWhere(fits);
        std::shuffle(found.begin(), found.end(), m_random);
        const Aim aim(m_editor.level());
        for (int slot : found)
            if (const auto p = alone ? aim.onlyOn(slot) : aim.on(slot, corner))
                return std::pair(slot, *p);
        return std::nullopt;
    }

    static bool any(const body &) { return true; }

    // A press, two steps of the pointer and the release.
    void drag(QPoint from, int dx, int dy)
    {
        PointerController &c = m_editor.controller;
        c.press(MouseButton::Left, from.x(), from.y());
        c.move(from.x() + dx / 2, from.y() + dy / 2);
        c.move(from.x() + dx, from.y() + dy);
        c.release(from.x() + dx, from.y() + dy);
    }

    void click(QPoint at)
    {
        m_editor.controller.press(MouseButton::Left, at.x(), at.y());
        m_editor.controller.release(at.x(), at.y());
    }

    // Whether the action could be tried on the level shown.
    bool attempt(int action)
    {
        Editor &ed = m_editor;
        switch (action) {
        case CreateProcess:
        case CreateObject:
        case CreateSwitch:
            if (!FirstFreeSlot(ed.level()))
                return false;
            if (action == CreateProcess)
                ed.commands.newProcess();
            else if (action == CreateObject)
                ed.commands.newObject();
            else
                ed.commands.newSwitch(between(2, 4) * (below(2) ? 1 : -1));
            return true;
        case Move: {
            const auto t = target(any);
            if (!t)
                return false;
            drag(t->second, between(-60, 60), between(-60, 60) | 1);
            return true;
        }
        case Resize: {
            const auto t = target(any, true);
            if (!t)
                return false;
            const body &e = *ed.level().ElementSlots[t->first].Element;
            drag(t->second, between(-e.Length / 3, 40) | 1, between(-e.Width / 3, 40));
            return true;
        }
        case Shift: {
            const auto p = Aim(ed.level()).empty(m_random);
            if (!p)
                return false;
            drag(*p, between(-40, 40) | 1, between(-40, 40));
            return true;
        }
        case Link: {
            if (!FirstFreeArch(ed.level()))
                return false;
            const bool fromObject = below(2) == 0;
            auto object = [](const body &e) { return e.Kind == Object; };
            auto process = [](const body &e) { return e.Kind == Process; };
            const auto first = fromObject ? target(object, false, true) : target(process, false, true);
            if (!first)
                return false;
            // The pick must survive to the second press; a first end hit
            // again would cancel it.
            const auto second = fromObject ? target(process) : target(object);
            if (!second)
                return false;
            ed.window.arches = true;
            ed.controller.press(MouseButton::Right, first->second.x(), first->second.y());
            ed.controller.press(MouseButton::Right, second->second.x(), second->second.y());
            ed.window.arches = false;
            ed.controller.archModeChanged(false);
            return true;
        }
        case Name: {
            const std::vector<int> found = slotsWhere([](const body &e) { return e.Kind != Switch; });
            if (found.empty())
                return false;
            ElementSlot &slot = ed.level().ElementSlots[found[below(int(found.size()))]];
            const QString number = QString::number(m_random() % 100000);
            if (slot.Element->Kind == Process)
                ed.commands.nameProcess(
                    slot, QStringLiteral("Исполнитель ") + number, QStringLiteral("Действие ") + number);
            else
                ed.commands.nameObject(slot, QStringLiteral("Документ ") + number);
            return true;
        }
        case Delete: {
            // A decomposed process keeps its child level; the command refuses.
            // Objects with a table are few; every third delete looks for one
            // first, so that the list of tables changes too.
            const bool table = below(3) == 0;
            auto t = target([table](const body &e) { return table ? e.TableMade != 0 : !e.Decomposed; });
            if (!t && table)
                t = target([](const body &e) { return !e.Decomposed; });
            if (!t)
                return false;
            tablesDeleted += ed.level().ElementSlots[t->first].Element->TableMade != 0;
            click(t->second);
            if (ed.diagram.SelectedSlot != &ed.level().ElementSlots[t->first])
                return false;
            switch (ed.level().ElementSlots[t->first].Element->Kind) {
            case Process:
                ed.commands.deleteProcess();
                break;
            case Object:
                ed.commands.deleteObject();
                break;
            default:
                ed.commands.deleteSwitch();
                break;
            }
            return true;
        }
        case Decompose: {
            const auto t = target([](const body &e) { return e.Kind == Process && !e.Decomposed; });
            if (!t)
                return false;
            click(t->second);
            ed.navigator.decompose();
            return true;
        }
        }
        return false;
    }

    Editor &m_editor;
    std::mt19937 m_random;
};

// Undoes (or redoes) every step, timing each with the repaint it makes;
// the times on a level of 200 elements or more also go to fullMs.
int replay(Editor &ed, bool back, std::vector<double> &ms, std::vector<double> &fullMs)
{
    const QUndoStack &stack = ed.history.stack();
    int steps = 0;
    while (back ? stack.canUndo() : stack.canRedo()) {
        const Clock::time_point start = Clock::now();
        back ? ed.history.undo() : ed.history.redo();
        ms.push_back(msSince(start));
        if (elementsOf(ed.level()) >= 200)
            fullMs.push_back(ms.back());
        ++steps;
    }
    return steps;
}

// The heap the model alone gains from the same changes: the same user on
// the same model with a history that forgets every step at once.
double modelGrowthWithoutHistory(QString &changed)
{
    Editor ed(GenerateModel(GeneratedModelShape{}));
    listTables(ed.diagram);
    forEachLevel(*ed.diagram.RootLevel, [&ed](list &level) { DrawLevel(ed.canvas, level, Normal); });
    ed.context.repaintLevel();
    const size_t before = heapInUse();
    User user(ed, Seed);
    for (int i = 0; i < Changes; ++i) {
        user.change();
        ed.history.reset();
    }
    const size_t after = heapInUse();
    changed = digestOf(*ed.diagram.RootLevel);
    return double(after) - double(before);
}

double percentile(std::vector<double> v, double q)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

using TableList = std::vector<ElementSlot *>;

TableList tablesOf(const DiagramState &d)
{
    return {d.TableSlots.begin(), d.TableSlots.begin() + d.TableCount};
}

bool check(bool ok, const char *what)
{
    std::printf("%s: %s\n", ok ? "ok" : "FAIL", what);
    return ok;
}

} // namespace

// The undo history of the generated 10,000-element model after 1,000 edits
// of every kind: the time of one undo or redo, the repaint of the level it
// shows included, and the memory the history holds.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    Editor ed(GenerateModel(GeneratedModelShape{}));
    listTables(ed.diagram);
    const ModelCounts counts = CountModel(*ed.diagram.RootLevel);
    std::printf("model: %d levels, %d elements, %d arches, %d tables\n", counts.Levels, counts.Elements, counts.Arches,
        ed.diagram.TableCount);
    const QString start = digestOf(*ed.diagram.RootLevel);
    const TableList startTables = tablesOf(ed.diagram);

    // The glyphs of every level are cached before the heap is measured, so
    // that the caches' growth is not taken for the history's.
    forEachLevel(*ed.diagram.RootLevel, [&ed](list &level) { DrawLevel(ed.canvas, level, Normal); });
    ed.context.repaintLevel();

    // The history's memory: the heap in use after undo-all less the heap in
    // use before the changes. After undo-all the model is as it was at the
    // start (same elements, same levels) while the history still holds
    // every step for redo, so the difference is what the history keeps.
    // The heap after the changes less that after undo-all is the model's
    // own growth; the same changes made again with a history reset after
    // each give it independently, as a cross-check.
    const size_t heapBefore = heapInUse();

    User user(ed, Seed);
    const Clock::time_point editing = Clock::now();
    for (int i = 0; i < Changes; ++i)
        user.change();
    ed.history.commit();
    const double editMs = msSince(editing);
    const size_t heapChanged = heapInUse();
    const QString changed = digestOf(*ed.diagram.RootLevel);
    const TableList changedTables = tablesOf(ed.diagram);
    const int steps = ed.history.stack().count();

    std::printf("changes: %d in %.1f s, refused with a message: %d\n", Changes, editMs / 1000, ed.window.refusals);
    for (int a = 0; a < Kinds; ++a)
        std::printf("  %-15s tried %4d, steps %4d\n", actionName(a), user.tried[a], user.recorded[a]);
    std::printf("objects with a table deleted: %d (tables now: %d)\n", user.tablesDeleted, ed.diagram.TableCount);
    int levelsTouched = 0;
    forEachLevel(*ed.diagram.RootLevel, [&levelsTouched](list &) { ++levelsTouched; });
    std::printf("history steps: %d (levels in the tree now: %d)\n", steps, levelsTouched);

    std::vector<double> undoMs, redoMs, fullMs;
    const int undone = replay(ed, true, undoMs, fullMs);
    const size_t heapUndone = heapInUse();
    if (!check(undone == steps, "every step undone") || !check(!ed.history.modified(), "model as loaded after undo-all")
        || !check(digestOf(*ed.diagram.RootLevel) == start, "model after undo-all as at start")
        || !check(tablesOf(ed.diagram) == startTables, "tables after undo-all as at start"))
        return 1;
    const int redone = replay(ed, false, redoMs, fullMs);
    if (!check(redone == steps, "every step redone")
        || !check(digestOf(*ed.diagram.RootLevel) == changed, "model after redo-all as after the changes")
        || !check(tablesOf(ed.diagram) == changedTables, "tables after redo-all as after the changes"))
        return 1;

    std::printf("undo: median %.2f ms, 90%% %.2f ms, max %.2f ms\n", median(undoMs), percentile(undoMs, 0.9),
        percentile(undoMs, 1.0));
    std::printf("redo: median %.2f ms, 90%% %.2f ms, max %.2f ms\n", median(redoMs), percentile(redoMs, 0.9),
        percentile(redoMs, 1.0));
    std::printf("heap: before %.1f MiB, after the changes %.1f MiB, after undo-all %.1f MiB; model growth %.1f MiB\n",
        mib(double(heapBefore)), mib(double(heapChanged)), mib(double(heapUndone)),
        mib(double(heapChanged) - double(heapUndone)));

    std::printf("undo or redo on a level of 200 elements or more: %zu, median %.2f ms\n", fullMs.size(),
        fullMs.empty() ? 0.0 : median(fullMs));

    // The cross-check of the memory figure: the heap after the changes less
    // before them, less what the model alone gains from them.
    QString again;
    const double growth = modelGrowthWithoutHistory(again);
    if (!check(again == changed, "the same changes without a history give the same model"))
        return 1;
    std::printf("history as the changes' heap less the model's own growth (%.1f MiB): %.1f MiB\n", mib(growth),
        mib(double(heapChanged) - double(heapBefore) - growth));

    std::vector<double> all = undoMs;
    all.insert(all.end(), redoMs.begin(), redoMs.end());
    std::printf("undo step: %.2f ms, history: %.1f MiB\n", median(all), mib(double(heapUndone) - double(heapBefore)));
    return 0;
}
