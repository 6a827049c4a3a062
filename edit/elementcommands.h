#pragma once

#include "edit/editcontext.h"
#include "history/steplabel.h"

#include <functional>

// ID for a new process or object already placed in slot of level.
QString NewElementID(const list &level, int slot);

// The commands that make, name and delete elements on the level shown.
class ElementCommands
{
public:
    explicit ElementCommands(const EditContext &context) : m_context(context) {}

    // "New Process", "New Object", and "OK" of the switch dialog (+n for a
    // split, -n for a join).
    void newProcess();
    void newObject();
    void newSwitch(int switchNum);

    // Texts of the naming dialogs, stored into the element of the slot the
    // dialog was opened for, whatever is selected now.
    void nameProcess(ElementSlot &slot, const QString &person, const QString &action);
    void nameObject(ElementSlot &slot, const QString &name);

    // "Удалить" of each menu, on the element of SelectedSlot.
    void deleteProcess();
    void deleteObject();
    void deleteSwitch();

    // The element shown as picked on the level shown, which the keys act on,
    // made the pick of the menu commands (a new element is shown picked
    // without being one); null when no element is shown picked.
    body *takeShownPick();
    // The Delete key: "Удалить" of the shown pick's menu, or of every
    // picked element when several are.
    void deleteShownPick();
    // Deletes the picked elements as one step of the kind given, but a
    // decomposed process, which stays, and the message says so.
    void deletePicked(ChangeKind kind);
    // "Удалить дугу" of an arch's menu.
    void deleteArch(int archSlot);
    // Ctrl+A picks every element of the level shown; Escape ends a pick of
    // several, leaving the menus' pick.
    void selectAll();
    void endGroup();

private:
    void create(ElementKind kind, int switchNum);
    void name(ElementSlot &slot, const std::function<void(body &)> &change);
    void deleteSelected();
    void removeElements(const std::vector<ElementSlot *> &going, ChangeKind kind);
    void forgetTable(const ElementSlot &slot);

    EditContext m_context;
};
