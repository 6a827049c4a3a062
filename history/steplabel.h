#pragma once

#include <QString>

struct body;

// The kinds of change a user makes to the model, one step each.
enum class ChangeKind { Create, Move, Resize, Shift, Arch, Name, Delete, Decompose, ArchDelete, Paste, Cut };

// How the menu names a step: what was done and to which element, as in
// "перемещение 2п". element is the element the step changed (null for a
// shift of the level); an arch names both its ends.
QString StepLabel(ChangeKind kind, const body *element, const body *secondEnd = nullptr);
// A step that changed count elements at once, as in "перемещение 3 элементов".
QString GroupStepLabel(ChangeKind kind, int count);
