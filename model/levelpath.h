#pragma once

#include <vector>

struct ElementSlot;
struct list;

// Where a level lies in the tree: the slots of the decomposed processes on
// the way down from the root. A step names its level by path, since a level
// made again by a redo is another object than the one the step saw.
using LevelPath = std::vector<int>;

LevelPath PathOf(const list &level);
// The level at path below root; null when the path leads nowhere.
list *LevelAt(list &root, const LevelPath &path);
// The level of the tree whose slots include slot; null when none does.
list *LevelHolding(list &root, const ElementSlot &slot);
