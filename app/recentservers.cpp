/*
 * Turns server logins into URLs without their password and back, and keeps the newest of them in
 * the user's settings. Reading filters and caps the stored entries, and adding rewrites the list
 * from that result, so dropped entries do not return.
 */
#include "app/recentservers.h"

#include "app/usersettings.h"
#include "core/error.h"
#include "database/serverlocation.h"

#include <QDir>
#include <QRegularExpression>

namespace {

const QString key = QStringLiteral("serverModels");

QStringList urls()
{
    UserSettings s;
    return s.listWithout(key, RecentServers::holdsPassword).mid(0, RecentServers::Kept);
}

} // namespace

QString RecentServers::urlOf(const platform::ServerLogin &login)
{
    platform::ServerLocation l;
    l.host = login.host;
    l.port = login.port;
    l.database = login.database;
    l.user = login.user;
    l.sslMode = login.sslMode;
    return l.url();
}

bool RecentServers::holdsPassword(const QString &entry)
{
    // The word must start the text or follow a space: "host=a password=b" matches, "host=a
    // nopassword=b" does not.
    static const QRegularExpression keyValue(QStringLiteral("(^|\\s)password\\s*="),
        QRegularExpression::CaseInsensitiveOption);
    // An absolute path is taken for a file name, even one such as "/tmp/my password=b" that the
    // pattern would match.
    if (!platform::ServerLocation::isServerUrl(entry))
        return !QDir::isAbsolutePath(entry) && keyValue.match(entry).hasMatch();
    return platform::ServerLocation::holdsPassword(entry);
}

platform::ServerLogin RecentServers::loginOf(const QString &url)
{
    const platform::ServerLocation l = platform::ServerLocation::parse(url);
    return {l.host, l.port, l.database, l.user, QString(), l.sslMode};
}

QList<platform::ServerLogin> RecentServers::logins() const
{
    QList<platform::ServerLogin> logins;
    for (const QString &url : urls()) {
        try {
            logins.append(loginOf(url));
        } catch (const platform::Error &) {
            // An entry edited by hand into something else is passed over.
        }
    }
    return logins;
}

void RecentServers::add(const platform::ServerLogin &login)
{
    const QString url = urlOf(login);
    QStringList list = urls();
    // Taking out the equal URL first makes a repeat move up: A, B, C with C added becomes C, A, B.
    list.removeAll(url);
    list.prepend(url);
    UserSettings s;
    s.setList(key, list.mid(0, Kept));
}
