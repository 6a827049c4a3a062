#pragma once

#include "edit/editcontext.h"

// Going down into the child level of a process and back up again. The
// caption names the level shown.
class LevelNavigator
{
public:
    explicit LevelNavigator(const EditContext &context) : m_context(context) {}

    // "Декомпозировать": shows the child level of the process of
    // SelectedSlot, making it the first time.
    void decompose();
    // "Upper Level": shows the parent of the level shown.
    void upperLevel();
    // Shows level in place of the level shown, under its caption; whatever
    // the pointer was doing ends.
    void showLevel(list &level);
    // Shows the level of slot with its element picked, as a press on it
    // would pick it.
    void pickElement(list &level, int slot);

private:
    EditContext m_context;
};
