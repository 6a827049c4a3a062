#pragma once

#include "privateserver.h"

#include "../common/scopedenv.h"
#include "../storage/modeltext.h"
#include "../storage/storagefixture.h"

#include "storage/modelfile.h"
#include "widgets/serverdialog.h"

// What a suite does as the other editor, or as whoever set the model up,
// who has the password in the environment; the editor under test types it.
template<typename F>
auto asOwner(F &&work)
{
    const ScopedEnv password("PGPASSWORD", PrivateServer::password().toUtf8());
    return work();
}

// The login the editor under test types for a database of the server.
inline platform::ServerLogin LoginTo(const PrivateServer &server, const QString &database)
{
    return {server.socketFolder(), server.port(), database, PrivateServer::user(), PrivateServer::password(), {}};
}

// A new database on the server holding the model, saved there by another
// editor at revision 1; answers why it could not be made, or nothing.
inline QString MakeServerModel(PrivateServer &server, const QString &database, const QString &model)
{
    if (QString failure = server.createDatabase(database); !failure.isEmpty())
        return failure;
    const QString url = server.url(database);
    asOwner([&] {
        CreateModelDatabase(url);
        SaveModel(url, *ModelFromText(model));
        return 0;
    });
    return {};
}
