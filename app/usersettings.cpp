/*
 * Reads and writes lists of strings in one INI file, which each settings object opens for itself.
 * The constructor decides whether the file may be touched; if not, the pointer stays null, reads
 * give an empty list and writes do nothing. Callers can therefore use the lists without asking
 * first.
 */
#include "app/usersettings.h"

#include "core/shownpath.h"
#include "core/xdgfolder.h"
#include "widgets/seams.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>

namespace {

// Whether the file at path may be read and written as settings: a plain
// file, a link to one, or nothing yet.
bool plainOrMissing(const QString &path)
{
    // QFileInfo follows links, so a link to a plain file passes. A dangling link does not exist
    // yet is a link, and is refused.
    const QFileInfo info(path);
    return info.isFile() || (!info.exists() && !info.isSymLink());
}

void tellLeftAlone(const QString &path)
{
    // Once a run for each file, or every right click would say it again.
    static QSet<QString> told;
    if (told.contains(path))
        return;
    // Noted before the message is shown, so settings opened while it is up do not repeat it.
    told.insert(path);
    platform::seams().messageBox(
        QStringLiteral("The settings file %1 is not a plain file, so it was left alone: the recent models "
                       "and servers are neither read from it nor kept in it.")
            .arg(platform::ShownPath(path)));
}

} // namespace

QString ConfigHome()
{
    return platform::XdgFolder("XDG_CONFIG_HOME", QStandardPaths::GenericConfigLocation, QStringLiteral(".config"));
}

QString UserSettings::fileName()
{
    return ConfigHome() + QStringLiteral("/procmodeler/procmodeler.ini");
}

UserSettings::UserSettings()
{
    const QString path = fileName();
    if (plainOrMissing(path))
        m_settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    else
        tellLeftAlone(path);
}

// Defined here because the header only declares QSettings, and unique_ptr needs the whole type to
// delete it.
UserSettings::~UserSettings() = default;

QStringList UserSettings::list(const QString &key) const
{
    return m_settings ? m_settings->value(key).toStringList() : QStringList();
}

QStringList UserSettings::listWithout(const QString &key, bool (*dropped)(const QString &entry))
{
    const QStringList kept = list(key);
    QStringList entries;
    for (const QString &entry : kept)
        if (!dropped(entry))
            entries << entry;
    // The sizes differ only if an entry was dropped; otherwise nothing is written.
    if (entries.size() != kept.size())
        setList(key, entries);
    return entries;
}

void UserSettings::setList(const QString &key, const QStringList &values)
{
    if (m_settings)
        m_settings->setValue(key, values);
}

void UserSettings::clear()
{
    if (m_settings)
        m_settings->clear();
}
