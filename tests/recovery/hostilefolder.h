#pragma once

#include <QDateTime>
#include <QString>

// Plants in the recovery folder what no editor writes there: entries that
// are no plain file, thousands of copies, origins no keeper records.
namespace hostile {

// A FIFO, which blocks whoever opens it for reading.
bool makeFifo(const QString &path);
// A symbolic link to target, which need not exist.
bool makeLink(const QString &path, const QString &target);
// count names "<n>-1-1.db" from first on, each a hard link to the copy: as
// many copies as wanted for no room.
bool linkCopies(const QString &copy, int first, int count);
// The table the copy keeps its origin in, under whichever name it has.
QString originTableOf(const QString &copy);
// Sets the origin row's File to what the SQL expression gives.
void setOriginFile(const QString &copy, const QString &expression);
// Repeats the origin row until the table holds rows of them.
void repeatOriginRow(const QString &copy, int rows);
// The time the copy was last written, as its file tells it.
bool setWrittenAt(const QString &copy, const QDateTime &at);

} // namespace hostile
