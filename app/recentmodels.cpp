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
    const QStringList kept = s.list(key);
    QStringList files;
    for (const QString &file : kept)
        if (!RecentServers::holdsPassword(file))
            files << file;
    // What holds a password goes from the file too, before anything shows it.
    if (files.size() != kept.size())
        s.setList(key, files);
    return files.mid(0, Kept);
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
