#pragma once

#include "widgets/serverdialog.h"

#include <QList>
#include <QString>

// The model databases on servers last opened, newest first, kept in the
// user's settings as their locations: never with a password.
class RecentServers
{
public:
    static constexpr int Kept = 5;

    QList<platform::ServerLogin> logins() const;
    // Puts the location of a login first, once.
    void add(const platform::ServerLogin &login);

    // The location a login names, as a postgresql:// URL.
    static QString urlOf(const platform::ServerLogin &login);
    // The login a URL names, without a password; throws platform::Error
    // as ServerLocation::parse does.
    static platform::ServerLogin loginOf(const QString &url);
    // Whether a remembered entry holds a password: a postgresql://user:pw@
    // URL, a password= in its query, or one in libpq's key=value form.
    // Such an entry was never written by the editor; it is dropped unseen.
    static bool holdsPassword(const QString &entry);
};
