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
// Whether a text is such a caption, for telling a level's picture among
// other files.
bool IsLevelCaption(const QString &text);
