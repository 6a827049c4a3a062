#pragma once

#include <QStringList>

struct DiagramState;

// The plain-text outline of the designed tables: per table its name, per
// field its name indented by two blanks, per key the key text indented by
// four, each line ending in " ..all".
QStringList DesignOutline(const DiagramState &model);
