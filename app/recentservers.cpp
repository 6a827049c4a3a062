#include "app/recentservers.h"

#include "app/usersettings.h"
#include "platform/error.h"
#include "platform/serverlocation.h"

namespace {

const QString key = QStringLiteral("serverModels");

QStringList urls()
{
    UserSettings s;
    return s.value(key).toStringList().mid(0, RecentServers::Kept);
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

QList<platform::ServerLogin> RecentServers::logins() const
{
    QList<platform::ServerLogin> logins;
    for (const QString &url : urls()) {
        try {
            const platform::ServerLocation l = platform::ServerLocation::parse(url);
            logins.append({l.host, l.port, l.database, l.user, QString(), l.sslMode});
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
    list.removeAll(url);
    list.prepend(url);
    UserSettings s;
    s.setValue(key, list.mid(0, Kept));
}
