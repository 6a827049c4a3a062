#pragma once

#include "model/levelpath.h"

#include <QList>
#include <QString>

struct body;
struct list;

// The ID as the element's label shows it: a process's with "п" after it,
// none for a switch.
QString ShownID(const body &element);
// The names of an element in one line: a process's person and action, an
// object's name and its table, a switch's kind and alternatives.
QString ShownNames(const body &element);

// One element of the model, found where it lies in the tree; its texts cut
// to 200 characters and "…".
struct FoundElement
{
    LevelPath level; // the path of its level from the root
    int slot = -1;
    QString caption; // its level's caption
    QString id;      // as ShownID gives it
    QString names;   // as ShownNames gives it

    bool operator==(const FoundElement &) const = default;
};

// The elements whose shown ID, names or table name hold text, letter case
// aside, within the first NameWidth characters of each. A level's elements come in slot order, each level before the
// levels below it, children in the order of their processes' slots. An
// empty text finds nothing.
QList<FoundElement> FindInModel(const list &root, const QString &text);
