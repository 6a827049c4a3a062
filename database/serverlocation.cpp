/*
 * Splits a PostgreSQL URL into user, host, port, database and sslmode, and writes such fields back
 * as a URL. parse first checks the scheme, the slash before the database and that no password is
 * present; then it cuts the text apart from the outside in and decodes each part only after
 * cutting it out. What it does not accept it throws as an Error. url() builds one normal form from
 * the fields, with the port always written.
 */
#include "database/serverlocation.h"

#include "core/error.h"

#include <QUrl>
#include <QUrlQuery>

namespace platform {

bool ServerLocation::isServerUrl(const QString &location)
{
    return location.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
        || location.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

bool ServerLocation::holdsPassword(const QString &url)
{
    // With "ann:x@db/m" after the scheme, the authority is "ann:x@db": the part before the last @
    // holds a colon, so the answer is true. With "db:5433/m" there is no @, and the colon of the
    // port does not count.
    const qsizetype start = url.indexOf(QLatin1String("://")) + 3;
    qsizetype end = start;
    while (end < url.size() && url[end] != QLatin1Char('/') && url[end] != QLatin1Char('?'))
        ++end;
    const QString authority = url.mid(start, end - start);
    if (const qsizetype at = authority.lastIndexOf(QLatin1Char('@')); at >= 0 && authority.left(at).contains(QLatin1Char(':')))
        return true;
    const qsizetype question = url.indexOf(QLatin1Char('?'));
    if (question < 0)
        return false;
    // Names are compared decoded, trimmed and without regard to case, so "pass%77ord" counts as
    // well.
    const QUrlQuery query(url.mid(question + 1));
    for (const auto &[name, value] : query.queryItems(QUrl::FullyDecoded))
        if (name.trimmed().compare(QLatin1String("password"), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool WantsPassword(const QString &serverMessage)
{
    // libpq's own words; they are not translated by the server.
    return serverMessage.contains(QLatin1String("no password supplied"))
        || serverMessage.contains(QLatin1String("password authentication failed"));
}

ServerLocation ServerLocation::parse(const QString &text)
{
    auto refuse = [](const QString &why) {
        return Error(QStringLiteral("The server location is not accepted: %1 (the form is "
                                    "postgresql://user@host:port/database).")
                         .arg(why));
    };
    // The host may be an encoded folder, which QUrl would not take as a
    // host: the authority is split by hand.
    const qsizetype start = text.indexOf(QLatin1String("://")) + 3;
    if (!isServerUrl(text))
        throw refuse(QStringLiteral("it does not start with postgresql://"));
    const qsizetype slash = text.indexOf(QLatin1Char('/'), start);
    if (slash < 0)
        throw refuse(QStringLiteral("it names no database"));
    QString authority = text.mid(start, slash - start);
    QString rest = text.mid(slash + 1);

    const QString passwordHeld
        = QStringLiteral("it holds a password; give it in ~/.pgpass, in PGPASSWORD or when asked");
    // Must stay ahead of the refusals that quote pieces of the text, such as the port; the two
    // above quote nothing.
    if (holdsPassword(text))
        throw refuse(passwordHeld);

    ServerLocation l;
    // The last @ ends the user, which is decoded after the cut: "ann%40corp@db" gives the user
    // "ann@corp" and the host "db".
    if (const qsizetype at = authority.lastIndexOf(QLatin1Char('@')); at >= 0) {
        const QString userInfo = authority.left(at);
        l.user = QUrl::fromPercentEncoding(userInfo.toUtf8());
        authority = authority.mid(at + 1);
    }
    // A closing bracket at the end means the colons belong to an IPv6 address: "[::1]" keeps port
    // 5432, while "[::1]:5433" is cut at its last colon. A colon with nothing after it is refused,
    // since an empty text is no number.
    if (const qsizetype colon = authority.lastIndexOf(QLatin1Char(':')); colon >= 0 && !authority.endsWith(QLatin1Char(']'))) {
        bool ok = false;
        l.port = authority.mid(colon + 1).toInt(&ok);
        if (!ok || l.port < 1 || l.port > 65535)
            throw refuse(QStringLiteral("the port \"%1\" is not a number from 1 to 65535").arg(authority.mid(colon + 1)));
        authority = authority.left(colon);
    }
    l.host = QUrl::fromPercentEncoding(authority.toUtf8());
    if (l.host.startsWith(QLatin1Char('[')) && l.host.endsWith(QLatin1Char(']')))
        l.host = l.host.mid(1, l.host.size() - 2); // an IPv6 address
    if (l.host.isEmpty())
        throw refuse(QStringLiteral("it names no host"));

    // The query is cut off before decoding, so a "%3F" in the database name stays part of the
    // name.
    const qsizetype question = rest.indexOf(QLatin1Char('?'));
    const QUrlQuery query(question >= 0 ? rest.mid(question + 1) : QString());
    if (question >= 0)
        rest = rest.left(question);
    l.database = QUrl::fromPercentEncoding(rest.toUtf8());
    if (l.database.isEmpty() || l.database.contains(QLatin1Char('/')))
        throw refuse(QStringLiteral("it names no database"));
    // An unknown setting is refused rather than dropped. A repeated sslmode keeps the last value,
    // and an empty one passes the check below as libpq's default.
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (key == QLatin1String("sslmode"))
            l.sslMode = value;
        else
            throw refuse(QStringLiteral("the setting \"%1\" is not one the editor takes").arg(key));
    }
    static const QStringList sslModes{QStringLiteral("disable"), QStringLiteral("allow"), QStringLiteral("prefer"),
        QStringLiteral("require"), QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
    if (!l.sslMode.isEmpty() && !sslModes.contains(l.sslMode))
        throw refuse(QStringLiteral("sslmode \"%1\" is none of %2").arg(l.sslMode, sslModes.join(QStringLiteral(", "))));
    return l;
}

QString ServerLocation::url() const
{
    // A folder as host gets its slashes encoded, or parse would take the first for the start of
    // the database: "/run/postgresql" with database "m" gives "%2Frun%2Fpostgresql:5432/m" after
    // the scheme.
    QString text = QStringLiteral("postgresql://");
    if (!user.isEmpty())
        text += QString::fromUtf8(QUrl::toPercentEncoding(user)) + QLatin1Char('@');
    const bool ipv6 = host.contains(QLatin1Char(':'));
    text += (ipv6 ? QLatin1Char('[') + host + QLatin1Char(']') : QString::fromUtf8(QUrl::toPercentEncoding(host)))
          + QLatin1Char(':') + QString::number(port)
          + QLatin1Char('/') + QString::fromUtf8(QUrl::toPercentEncoding(database));
    if (!sslMode.isEmpty())
        text += QStringLiteral("?sslmode=") + sslMode;
    return text;
}

} // namespace platform
