#include "app/recentmodels.h"

#include <QFileInfo>
#include <QSettings>

namespace {

const QString key = QStringLiteral("recentModels");

// Named here rather than by the application, so that every program that
// runs the editor (and its tests) finds the same list.
class Settings : public QSettings
{
public:
    Settings() : QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("procmodeler"), QStringLiteral("procmodeler")) { }
};

void store(const QStringList &files)
{
    Settings s;
    s.setValue(key, files);
}

} // namespace

QStringList RecentModels::files() const
{
    Settings s;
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
