#pragma once

#include "model/model.h"

#include <QString>
#include <memory>
#include <optional>

// Models written as text, so that a table of cases can hold them.
//
//   level := item* ('|' arch*)?      arch := slot '>' slot
//   item  := '_'                      a free slot
//          | 'P' ('(' level ')')?     a process, decomposed when a child follows
//          | 'O' ('[' table (':' field ('>' key (',' key)*)?)* ']')?
//          | 'S' number               a switch with its SwitchNum
//
// "P(O P) O | 1>0": a decomposed process whose child holds an object and a
// process, an object, and an arch from the object to the process. Elements
// get distinct places, sizes and names from their slot and level.
std::unique_ptr<list> ModelFromText(const QString &text);

// A model of exactly this many elements, in as few levels as hold them: the
// root's 256 processes, each decomposed into 256 processes, as many of those
// as it takes decomposed into up to 256 objects. Beyond MaxStoredRows
// elements at little cost (some 250 bytes an element).
std::unique_ptr<list> ModelOfSize(qint64 elements);

// Everything a load gives back, level by level depth-first: each used slot
// with its kind, ID, names, box, switch, selection and table, and each used
// arch with its ends and shifts. Two models load alike when their texts match.
QString DescribeModel(const list &root);

// The slot index of an element on its level; none when it is not on it.
std::optional<int> SlotOf(const list &level, const body *element);
// The same as a description shows it: the index, or "none".
QString SlotText(const list &level, const body *element);
