#include "app/recentmodels.h"

#include "app/recentservers.h"
#include "app/usersettings.h"

#include <QFileInfo>

namespace {

const QString key = QStringLiteral("recentModels");

void store(const QStringList &files)
{
    UserSettings s;
    s.setList(key, files);
}

} // namespace

QStringList RecentModels::files() const
{
    UserSettings s;
    return s.listWithout(key, RecentServers::holdsPassword).mid(0, Kept);
}

void RecentModels::add(const QString &path)
{
    const QString full = QFileInfo(path).absoluteFilePath();
    QStringList list = files();
    list.removeAll(full);
    list.prepend(full);
    store(list.mid(0, Kept));
}

void RecentModels::remove(const QString &path)
{
    // The entry as it was kept, too: one edited in by hand may not be an
    // absolute path, and would otherwise stay.
    QStringList list = files();
    list.removeAll(path);
    list.removeAll(QFileInfo(path).absoluteFilePath());
    store(list);
}
