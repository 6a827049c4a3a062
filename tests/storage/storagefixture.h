#pragma once

#include "model/model.h"
#include "storage/modelfile.h"
#include "storage/rows.h"

#include <QString>
#include <QStringList>

namespace platform {
class Connection;
class Query;
} // namespace platform

// A new model database (the three tables, no rows) at path.
QString NewModelFile(const QString &path);
// A new model database at path holding the model written as text
// (ModelFromText), after statements run on it (designed tables, rows).
QString SavedModelFile(const QString &path, const QString &model, const QStringList &statements = {});
// Saves the model into the file through the real writer, on top of the
// revision the file holds, as an editor that has just loaded it.
void SaveModel(const QString &path, list &root);
// Saves root through the connection a load opened, on top of revision
// loaded, as the editor that made that load.
StoredRevision SaveThrough(OpenedModel &opened, list &root, qint64 loaded);
// The rows of a table in insertion order, columns joined by "|", NULL as "NULL".
QStringList RowsOf(const QString &path, const QString &table);
// The rows of the three model tables, Objects, Arches and Relations.
QStringList ModelRowsOf(const QString &path);
// "name type" of every column of a table, in declared order; the engine
// reports types in capitals, these are in lower case.
QStringList ColumnsOf(const QString &path, const QString &table);
// Runs statements on the file outside the code under test.
void ExecOn(const QString &path, const QStringList &statements);
// The load's result as text (DescribeModel), or "refused: " and the message.
QString LoadedText(const QString &path);
// The same read through one keyed query per element, as the rows are asked
// for one by one; the fast reader must give the same answers.
QString KeyedLoadedText(const QString &path);

// Breaks the last page of a table's rows, as a failing disk or an
// interrupted copy does: the rows on the pages before it still read, then
// the engine stops with "database disk image is malformed".
void DamageLastPageOf(const QString &path, const QString &table);

// The text of the error f throws, or "<no error>".
QString ErrorOf(const std::function<void()> &f);
