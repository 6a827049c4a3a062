/*
 * Opens one model, from a file or a server, and enters it in the matching recent list only once
 * the load has returned, so a load that throws leaves both lists as they were.
 */
#include "app/startmodel.h"

#include "app/loadcommand.h"
#include "app/modelfiles.h"
#include "core/error.h"
#include "database/serverlocation.h"
#include "widgets/seams.h"
#include "widgets/serverdialog.h"

#include <QFileInfo>

namespace {

void openOnServer(QWidget *parent, ModelFiles &files, LoadCommand &load, const QString &url)
{
    // A URL that holds a password is refused here, before any connection.
    platform::ServerLogin login = RecentServers::loginOf(url);
    try {
        load.open(RecentServers::urlOf(login));
    } catch (const platform::Error &e) {
        // Only a refusal for want of a password leads to the dialog; other errors go on to the
        // caller.
        if (!platform::WantsPassword(e.message()))
            throw;
        // The URL's login comes first, and its remembered equal is skipped.
        QList<platform::ServerLogin> offered{login};
        for (const platform::ServerLogin &l : files.recentServers().logins())
            if (!(l == login))
                offered << l;
        if (!platform::seams().serverLogin(parent, offered, login))
            return;
        // Empties the login's password field before the login is used for the URL and the recent
        // list.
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
