#include "app/recentservers.h"

#include "app/usersettings.h"
#include "platform/error.h"
#include "platform/serverlocation.h"

#include <QDir>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace {

const QString key = QStringLiteral("serverModels");

QStringList urls()
{
    UserSettings s;
    const QStringList kept = s.list(key);
    QStringList urls;
    for (const QString &url : kept)
        if (!RecentServers::holdsPassword(url))
            urls << url;
    if (urls.size() != kept.size())
        s.setList(key, urls);
    return urls.mid(0, RecentServers::Kept);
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
    static const QRegularExpression keyValue(QStringLiteral("(^|\\s)password\\s*="),
        QRegularExpression::CaseInsensitiveOption);
    if (!platform::ServerLocation::isServerUrl(entry))
        return !QDir::isAbsolutePath(entry) && keyValue.match(entry).hasMatch();
    const qsizetype start = entry.indexOf(QLatin1String("://")) + 3;
    qsizetype end = start;
    while (end < entry.size() && entry[end] != QLatin1Char('/') && entry[end] != QLatin1Char('?'))
        ++end;
    const QString authority = entry.mid(start, end - start);
    if (const qsizetype at = authority.lastIndexOf(QLatin1Char('@')); at >= 0 && authority.left(at).contains(QLatin1Char(':')))
        return true;
    const qsizetype question = entry.indexOf(QLatin1Char('?'));
    if (question < 0)
        return false;
    const QUrlQuery query(entry.mid(question + 1));
    for (const auto &[name, value] : query.queryItems(QUrl::FullyDecoded))
        if (name.trimmed().compare(QLatin1String("password"), Qt::CaseInsensitive) == 0)
            return true;
    return false;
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
    s.setList(key, list.mid(0, Kept));
}
