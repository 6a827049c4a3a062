#include "app/startmodel.h"

#include "app/loadcommand.h"
#include "app/modelfiles.h"
#include "platform/error.h"
#include "platform/seams.h"
#include "platform/serverdialog.h"
#include "platform/serverlocation.h"

#include <QFileInfo>

namespace {

// What the server answers when it wants a password that was not given, or
// one from ~/.pgpass or PGPASSWORD that it did not take.
bool wantsPassword(const platform::Error &e)
{
    return e.message().contains(QLatin1String("no password supplied"))
        || e.message().contains(QLatin1String("password authentication failed"));
}

void openOnServer(QWidget *parent, ModelFiles &files, LoadCommand &load, const QString &url)
{
    // A URL that holds a password is refused here, before any connection.
    const platform::ServerLocation location = platform::ServerLocation::parse(url);
    platform::ServerLogin login{location.host, location.port, location.database, location.user, {}, location.sslMode};
    try {
        load.open(location.url());
    } catch (const platform::Error &e) {
        if (!wantsPassword(e))
            throw;
        QList<platform::ServerLogin> offered{login};
        for (const platform::ServerLogin &l : files.recentServers().logins())
            if (!(l == login))
                offered << l;
        if (!platform::seams().serverLogin(parent, offered, login))
            return;
        const QString password = std::exchange(login.password, QString());
        load.open(RecentServers::urlOf(login), password);
    }
    files.recentServers().add(login);
}

} // namespace

void OpenStartModel(QWidget *parent, ModelFiles &files, LoadCommand &load, const QString &model)
{
    if (!files.keepChanges(parent))
        return;
    if (platform::ServerLocation::isServerUrl(model)) {
        openOnServer(parent, files, load, model);
        return;
    }
    load.open(model);
    files.recent().add(model);
}
