#pragma once

#include <QByteArray>
#include <QString>

struct list;

// The whole model tree as one BPMN 2.0 document with diagram interchange:
// the root level a process, a decomposed process a collapsed sub-process
// with a diagram of its own, a process a task, an object a data object, a
// switch an exclusive gateway, the people responsible lanes, and the flow
// of work as sequence flows through the objects between. Every element
// keeps its stored ID, and every arch its ends and shifts, in the
// program's own namespace, so that an import gives the same model back.
// Throws platform::Error, naming the element, for a text that XML cannot
// carry (a control character).
QByteArray BpmnDocument(const list &root);

// Writes BpmnDocument into file whole: a failure leaves the file as it was.
// Throws platform::Error naming the file.
void ExportBpmnFile(const list &root, const QString &file);
