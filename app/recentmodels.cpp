#include "app/recentmodels.h"

#include "app/usersettings.h"

#include <QFileInfo>

namespace {

const QString key = QStringLiteral("recentModels");

void store(const QStringList &files)
{
    UserSettings s;
    s.setValue(key, files);
}

} // namespace

QStringList RecentModels::files() const
{
    UserSettings s;
    return s.value(key).toStringList().mid(0, Kept);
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
    QStringList list = files();
    list.removeAll(QFileInfo(path).absoluteFilePath());
    store(list);
}
