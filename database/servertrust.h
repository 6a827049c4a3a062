#pragma once

#include <QString>
#include <QStringList>

class QSqlDatabase;

namespace platform {

// A table's owner, and whoever its owner lets in, may hang code on it that
// then runs inside every other session that reads or writes it, with that
// session's rights: a trigger, a rule, a row-security policy, a column
// default, a constraint, an index over an expression, a column of a type
// of their own. The model's tables and the program's own hold none of
// these, so any one found is someone else's and the editor refuses to go
// on rather than walk into it.

// The three model tables, and with them the program's own, as the server
// keeps their names (in lower case).
QStringList ModelTables();
QStringList TrustedTables();

// Of the tables named, those in the model's schema, as the server names
// them (in lower case).
QStringList PresentTables(const QSqlDatabase &db, const QStringList &tables);

// Throws platform::Error when any of the tables named carries code, naming
// the first found, whose it is and what an administrator runs to remove
// it; refusal is the sentence that starts the message ("Модель не
// сохранена"). Run while holding locks that keep the tables as they are.
void RefuseForeignCode(const QSqlDatabase &db, const QStringList &tables, const QString &refusal);

// Pins the session's search path to the model's schema alone, after the
// server's catalogue, so that a schema or a function a member makes later
// is never the one a statement of the editor meets.
void PinSearchPath(const QSqlDatabase &db);

} // namespace platform
