#pragma once

#include "model/model.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

// A BPMN file made into a model tree. A file this program wrote gives the
// model it was written from (its elements in the same order, so the same
// stored IDs, and its arches from the program's own extension); one from
// another tool gives its tasks, sub-processes, data objects, exclusive
// gateways and lanes, each sequence flow made an object between two arches.
struct BpmnImport
{
    std::unique_ptr<list> root;
    // What the file holds that the model has no place for, in one message;
    // empty when everything came in.
    QString leftOut;
};

// Throws platform::Error for a file that is refused: a hostile or malformed
// document (see XmlTree), no BPMN process, or more than the model holds
// (256 elements or arches on a level, texts of 255 characters ...), with
// the element named.
BpmnImport ReadBpmnFile(const QString &path);
BpmnImport ReadBpmnData(const QByteArray &data, const QString &shownName);

// Writes the model of a BPMN file into a new model database file, whole or
// not at all; refuses a model file that exists and never writes over one,
// also one that appears while the import runs. Answers the left-out
// message. parsed runs once the BPMN file is read, before the model file is
// written (a test makes the target appear there).
QString ImportBpmnFile(
    const QString &bpmnFile, const QString &modelFile, const std::function<void()> &parsed = {});
