#pragma once

#include <QString>

namespace platform {

// A model database on a PostgreSQL server, named as libpq names one:
// postgresql://[user@]host[:port]/dbname[?sslmode=...]. A host that is a
// folder (percent-encoded, "%2Frun%2Fpostgresql") is where the server's
// Unix socket lies. A location never holds a password: libpq finds it in
// ~/.pgpass or PGPASSWORD, or the user types it for one connection.
struct ServerLocation
{
    QString user; // empty: libpq's default, the login
    QString host;
    int port = 5432;
    QString database;
    QString sslMode; // empty: libpq's default

    // Whether a model location names a server rather than a file.
    static bool isServerUrl(const QString &location);
    // The location a URL names. Throws platform::Error saying what is
    // wrong with it; a URL that holds a password is refused.
    static ServerLocation parse(const QString &url);
    // Whether a server URL holds a password, in its user part
    // (user:secret@) or its query (?password=), whatever else is wrong
    // with it.
    static bool holdsPassword(const QString &url);
    // The URL again, as the program shows and keeps it.
    QString url() const;
};

// Whether a server refused a connection for want of a password (none was
// given, or ~/.pgpass or PGPASSWORD gave one it did not take), so that the
// user may be asked for one.
bool WantsPassword(const QString &serverMessage);

} // namespace platform
