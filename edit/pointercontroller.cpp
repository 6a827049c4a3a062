/*
 * Turns presses, moves and releases on the canvas into edits of the level shown. A left press
 * chooses a mode (drag, resize, shift, group drag or rubber band) and notes it in the shared
 * InteractionState; moves then act on whichever mode is set, and the release clears the modes and
 * commits the history step the press began. Linking with an arch works differently: it spans two
 * right presses, with the first end held in the same state between them, and finishArch records
 * its own step. Coordinates of a mode are those of the last event or of the press, so they must be
 * set together with its flag.
 */
#include "edit/pointercontroller.h"

#include "draw/draw.h"
#include "history/modelhistory.h"
#include "model/geometry.h"

#include <QRect>

#include <algorithm>

#include <array>

using platform::MouseButton;

namespace {

QString archesFullText()
{
    return QStringLiteral("На этом уровне уже %1 дуг: новая дуга не помещается.").arg(MaxArches);
}

} // namespace

void PointerController::selectSlot(int i)
{
    // Two things are kept in step here: SelectedSlot, which menu commands and drags act on, and
    // the Selected flags, which mark what is shown picked.
    m_context.diagram.SelectedSlot = &m_context.level().ElementSlots[i];
    m_context.select([i](int j) { return j == i; });
}

std::optional<int> PointerController::elementAt(int x, int y) const
{
    const list &level = m_context.level();
    // Scans from the last slot down, so with elements of slots 2 and 5 both under the point the
    // answer is 5.
    for (int i = MaxElements - 1; i >= 0; --i)
        if (level.ElementSlots[i].Used && ContainsPoint(*level.ElementSlots[i].Element, x, y))
            return i;
    return std::nullopt;
}

std::optional<int> PointerController::cornerOfPicked(int x, int y) const
{
    const list &level = m_context.level();
    for (int i = 0; i < MaxElements; ++i) {
        const ElementSlot &slot = level.ElementSlots[i];
        if (slot.Used && slot.Element->Selected && HitCorner(*slot.Element, x, y))
            return i;
    }
    return std::nullopt;
}

std::optional<int> PointerController::archAt(int x, int y) const
{
    constexpr double reach = 3.0;
    std::optional<int> nearest;
    // The limit shrinks to the nearest distance found so far. With arches at 2.5 in slots 1 and 4
    // and one at 3.1 in slot 6, slot 4 wins: the equal distance passes the <= test, and 3.1 is out
    // of reach from the start.
    double best = reach;
    const list &level = m_context.level();
    // The last one painted lies on top where two are equally near.
    for (int i = 0; i < MaxArches; ++i) {
        const Arch &a = level.ArchSlots[i];
        if (!a.Used)
            continue;
        const double d = DistanceToArch(a, x, y);
        if (d <= best) {
            best = d;
            nearest = i;
        }
    }
    return nearest;
}

void PointerController::toggle(int i)
{
    list &level = m_context.level();
    DiagramState &d = m_context.diagram;
    const bool taking = level.ElementSlots[i].Element->Selected != 0;
    // The new pick is worked out as a list first, then applied as a whole. If the menus' pick is
    // the one taken out, the last slot still in the list takes its place; when the list is left
    // empty, SelectedSlot stays where it was although nothing is shown picked.
    std::vector<int> kept = SelectedSlots(level);
    if (taking)
        std::erase(kept, i);
    else
        kept.push_back(i);
    m_context.select([&](int j) { return std::find(kept.begin(), kept.end(), j) != kept.end(); });
    // The menus and keys act on the last one added.
    if (!taking)
        d.SelectedSlot = &level.ElementSlots[i];
    else if (d.SelectedSlot == &level.ElementSlots[i] && !kept.empty())
        d.SelectedSlot = &level.ElementSlots[kept.back()];
}

bool PointerController::groupPress(int x, int y, Qt::KeyboardModifiers modifiers)
{
    InteractionState &s = m_context.pointer;
    list &level = m_context.level();
    const std::optional<int> hit = elementAt(x, y);
    if (modifiers & Qt::ControlModifier) {
        // Ctrl beside the elements is not taken, so the press goes on as a plain one.
        if (!hit)
            return false;
        toggle(*hit);
        return true;
    }
    if (modifiers & Qt::ShiftModifier) {
        // Both answers are optionals tested for presence, so a hit on slot 0 counts like any
        // other.
        if (hit || cornerOfPicked(x, y))
            return false;
        s.Banding = 1;
        s.BandStartX = x;
        s.BandStartY = y;
        return true;
    }
    const std::vector<int> picked = SelectedSlots(level);
    // With one element picked or none there is no group to move or to end, and the plain press
    // does the work.
    if (picked.size() < 2)
        return false;
    const std::optional<int> corner = cornerOfPicked(x, y);
    // A corner grab takes precedence over moving the group, so a press on a picked element's
    // corner falls through to the resize of that element alone.
    if (hit && level.ElementSlots[*hit].Element->Selected && !corner) {
        s.GroupDragging = 1;
        s.GroupLastX = x;
        s.GroupLastY = y;
        // The step must begin here, since press returns as soon as the group press is taken and
        // does not reach its own begin. The release commits it.
        m_context.history.begin(level, ChangeKind::Move);
        return true;
    }
    // A plain press anywhere else ends the group: the menus' pick stays
    // picked, as after a press beside a single pick, or the element whose
    // corner is pressed, which is then resized.
    if (corner) {
        selectSlot(*corner);
        return false;
    }
    ElementSlot *pick = m_context.diagram.SelectedSlot;
    // If there is no menus' pick, or its slot has been emptied, the test fails for each slot and
    // the whole pick is cleared.
    m_context.select([&](int j) { return pick && pick->Used && &level.ElementSlots[j] == pick; });
    return false;
}

void PointerController::press(MouseButton button, int x, int y, Qt::KeyboardModifiers modifiers)
{
    InteractionState &s = m_context.pointer;
    list &level = m_context.level();
    // Read before this press can set a mode. At the end it tells a press that starts a drag,
    // resize or shift, which begins a history step, from one that comes while such a step is
    // already open.
    const bool wasActive = s.Dragging || s.ResizeCorner || s.Panning;
    if (button == MouseButton::Left && !wasActive && !s.GroupDragging && !s.Banding && groupPress(x, y, modifiers))
        return;
    bool hit = false;
    // A press during a drag or a resize finds the scan stopped at once.
    for (int i = 0; i < MaxElements && !s.Dragging && !s.ResizeCorner; ++i) {
        ElementSlot &slot = level.ElementSlots[i];
        if (!slot.Used)
            continue;
        body &e = *slot.Element;
        if (ContainsPoint(e, x, y)) {
            hit = true;
            selectSlot(i);
            if (button == MouseButton::Left) {
                startDrag(e, x, y);
            } else if (button == MouseButton::Right && m_context.window.archMode()) {
                if (archStep(e, x, y))
                    return;
            } else if (button == MouseButton::Right) {
                m_context.window.openElementMenu(e.Kind, e.TableMade == 0, x, y);
                // The chosen command may have shown another level, whose
                // elements this press never meant, or deleted e.
                if (m_context.diagram.CurrentLevel != &level)
                    return;
                // The slot belongs to the level and outlasts its element, so Used can be read here
                // when e can not. Going on to the corner test would read a deleted element.
                if (!slot.Used)
                    continue;
            }
        }
        // Tested after the hit on the element because a corner zone may overlap its inside.
        // Dragging is then already set, and startResize clears it so that the press resizes
        // instead of moving.
        const int corner = HitCorner(e, x, y);
        if (corner != 0 && e.Selected && button == MouseButton::Left)
            startResize(i, corner, x, y);
    }
    // A left press that started neither a drag nor a resize shifts the whole level.
    if (button == MouseButton::Left && !s.Dragging && !s.ResizeCorner) {
        s.Panning = 1;
        s.PanLastX = x;
        s.PanLastY = y;
    }
    if (button == MouseButton::Right && !hit && !s.Dragging && !s.ResizeCorner && !m_context.window.archMode()) {
        if (const std::optional<int> arch = archAt(x, y))
            m_context.window.openArchMenu(*arch, x, y);
        else
            m_context.window.openCanvasMenu(x, y);
    }
    // A drag, a resize or a shift is one step from this press to the release.
    if (button == MouseButton::Left && !wasActive)
        m_context.history.begin(level, s.ResizeCorner ? ChangeKind::Resize
                                       : s.Dragging   ? ChangeKind::Move
                                                      : ChangeKind::Shift);
}

void PointerController::startDrag(const body &e, int x, int y)
{
    InteractionState &s = m_context.pointer;
    s.Dragging = 1;
    // The grab point's offset from the element's position stays fixed for the whole drag, so the
    // element does not jump to the pointer. Pressed at x 130 with X at 100, the offset is 30, and
    // a move to 150 asks for X 120.
    s.DragOffsetX = x - e.X;
    s.DragOffsetY = y - e.Y;
}

void PointerController::startResize(int i, int corner, int x, int y)
{
    // Drag and resize exclude each other, and a resize works by steps from the last point, not by
    // an offset from the press.
    InteractionState &s = m_context.pointer;
    s.ResizeCorner = corner;
    s.Dragging = 0;
    selectSlot(i);
    s.ResizeLastX = x;
    s.ResizeLastY = y;
}

bool PointerController::archStep(body &e, int x, int y)
{
    if (!m_context.pointer.ArchPending) {
        pickFirstEnd(e, x, y);
        return false;
    }
    finishArch(e);
    return true;
}

void PointerController::pickFirstEnd(body &e, int x, int y)
{
    InteractionState &s = m_context.pointer;
    if (e.Kind == Switch) {
        const auto k = HitAlternative(e, x, y);
        // A press on a switch that meets none of its alternatives starts no arch, and ArchPending
        // stays 0.
        if (!k)
            return;
        s.ArchFromObject = 0;
        s.PendingShiftX = 2 * Spacing;
        // A split starts the arch at its k-th output mark; a join has a
        // single output mark.
        s.PendingShiftY = e.SwitchNum > 0 ? SwitchMarkOffset(*k, DrawnAlternatives(e.SwitchNum)) : SwitchMarkOffset(0, 1);
    } else {
        s.ArchFromObject = e.Kind == Object ? 1 : 0;
        s.PendingShiftX = 0;
        s.PendingShiftY = 0;
    }
    s.ArchFirst = &e;
    // This flag decides whether ArchFirst and the pending shifts mean anything. Leaving arch mode
    // or changing level may clear it alone, so the other fields must not be read without it.
    s.ArchPending = 1;
    DrawElement(m_context.canvas, e, Highlight);
}

void PointerController::finishArch(body &second)
{
    InteractionState &s = m_context.pointer;
    // Arches join an object with a process or a switch, in either direction.
    const bool allowed = s.ArchFromObject ? second.Kind != Object : second.Kind == Object;
    // An arch ends at a switch on the side opposite its output marks, which lie at plus two
    // Spacings.
    const int secondShiftX = second.Kind == Switch ? -2 * Spacing : 0;
    const bool joined = allowed && joinedAlready(second, secondShiftX);
    bool full = false;
    // The red first end turns black as the change is shown.
    m_context.change([&] {
        if (allowed && !joined) {
            s.ArchSecond = &second;
            if (const auto a = FirstFreeArch(m_context.level())) {
                // Only the writing of the arch is recorded, so a refused link leaves no step to
                // undo.
                m_context.history.record(m_context.level(), ChangeKind::Arch, [&] {
                    Arch &arch = m_context.level().ArchSlots[*a];
                    arch.First = s.ArchFirst;
                    arch.Second = &second;
                    arch.FirstShiftX = s.PendingShiftX;
                    arch.FirstShiftY = s.PendingShiftY;
                    arch.SecondShiftX = secondShiftX;
                    arch.SecondShiftY = 0;
                    arch.Used = 1;
                });
            } else {
                full = true;
            }
        }
        // The pick ends whatever came of it, and the next press on an element in arch mode chooses
        // a first end again.
        s.ArchPending = 0;
    });
    if (full)
        m_context.window.tellUser(archesFullText());
    else if (joined)
        m_context.window.tellUser(QStringLiteral("Эти элементы уже соединены такой дугой: вторая такая же дуга не "
                                                 "проводится."));
    // A second press on the first end itself is how a pick is cancelled.
    else if (!allowed && &second != s.ArchFirst)
        m_context.window.tellUser(QStringLiteral("Дуга соединяет объект с процессом или переключателем: "
                                                 "два объекта или два элемента без объекта не соединяются."));
}

bool PointerController::joinedAlready(const body &second, int secondShiftX) const
{
    // A second arch on the same ends and marks would be saved twice and
    // drawn over the first, where nobody sees it.
    const InteractionState &s = m_context.pointer;
    // Direction and marks count: an arch from object to process does not match one from process to
    // object, and two arches from different alternatives of one split to the same object are
    // distinct.
    for (const Arch &arch : m_context.level().ArchSlots)
        if (arch.Used && arch.First == s.ArchFirst && arch.Second == &second && arch.FirstShiftX == s.PendingShiftX
            && arch.FirstShiftY == s.PendingShiftY && arch.SecondShiftX == secondShiftX && arch.SecondShiftY == 0)
            return true;
    return false;
}

void PointerController::shiftElements(bool pickedOnly, int &lastX, int &lastY, int x, int y)
{
    // Elements move by the step since the last point, and the caller's last point is then brought
    // forward through the references. From 100 to 104 they move by 4, then to 109 by 5; with the
    // last point left at 100 the second step would be 9.
    m_context.change([&] {
        for (ElementSlot &slot : m_context.level().ElementSlots)
            if (slot.Used && (!pickedOnly || slot.Element->Selected))
                MoveBy(*slot.Element, x - lastX, y - lastY);
    });
    lastX = x;
    lastY = y;
}

void PointerController::finishBand(int x, int y)
{
    InteractionState &s = m_context.pointer;
    s.Banding = 0;
    m_context.window.showBand(QRect());
    // A band drawn upwards or to the left has a negative height or width until normalized, and
    // would contain nothing.
    const QRect band = QRect(QPoint(s.BandStartX, s.BandStartY), QPoint(x, y)).normalized();
    list &level = m_context.level();
    // Only what lies wholly inside the band is picked.
    auto inside = [&](int j) {
        const ElementSlot &slot = level.ElementSlots[j];
        return slot.Used && band.contains(BoxOf(*slot.Element));
    };
    // The band replaces the former pick and does not add to it. When it holds nothing, no element
    // stays picked but SelectedSlot is left as it was.
    m_context.select(inside);
    const std::vector<int> picked = SelectedSlots(level);
    if (!picked.empty())
        m_context.diagram.SelectedSlot = &level.ElementSlots[picked.front()];
}

void PointerController::move(int x, int y)
{
    InteractionState &s = m_context.pointer;
    if (s.GroupDragging)
        shiftElements(true, s.GroupLastX, s.GroupLastY, x, y);
    if (s.Banding)
        m_context.window.showBand(QRect(QPoint(s.BandStartX, s.BandStartY), QPoint(x, y)).normalized());
    // The position comes from the pointer and the press offset, not from a sum of steps as in a
    // group drag or a shift.
    if (s.Dragging)
        m_context.change([&] { MoveTo(*m_context.selectedElement(), x - s.DragOffsetX, y - s.DragOffsetY); });
    if (s.ResizeCorner) {
        m_context.change([&] {
            ResizeByCorner(*m_context.selectedElement(), x - s.ResizeLastX, y - s.ResizeLastY, s.ResizeCorner,
                           s.ResizeCorner);
        });
        s.ResizeLastX = x;
        s.ResizeLastY = y;
    }
    if (s.Panning)
        shiftElements(false, s.PanLastX, s.PanLastY, x, y);
}

void PointerController::release(int x, int y)
{
    InteractionState &s = m_context.pointer;
    // The band is finished while its start point and flag still stand; finishBand clears the flag
    // itself.
    if (s.Banding)
        finishBand(x, y);
    s.GroupDragging = 0;
    s.Dragging = 0;
    s.ResizeCorner = 0;
    s.Panning = 0;
    m_context.history.commit();
}

void PointerController::archModeChanged(bool checked)
{
    // The red first end stays until the next repaint of the level.
    if (!checked)
        m_context.pointer.ArchPending = 0;
}
