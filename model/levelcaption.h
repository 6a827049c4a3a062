#pragma once

#include <QString>

struct body;
struct list;

// Captions of the levels, as the main window shows them and as pictures of
// the model are named: "Диаграмма А0" for the root, "Диаграмма А" and the
// decomposed process's ID for a child level.
QString RootLevelCaption();
QString ChildLevelCaption(const body &process);
QString LevelCaption(const list &level);
