#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QSettings;

// The user's settings of the editor, named here rather than by the
// application, so that every program that runs the editor (and its tests)
// finds the same file. A settings file that is not a plain file (a FIFO,
// a device, a folder) is left alone: reading a FIFO would wait for ever.
// The defaults then hold, nothing is written, and the user is told once.
class UserSettings
{
public:
    UserSettings();
    ~UserSettings();

    // procmodeler/procmodeler.ini in the user's configuration folder.
    static QString fileName();
    // Whether the file is read and written; false when it is left alone.
    bool usable() const { return m_settings != nullptr; }

    QStringList list(const QString &key) const;
    // The list without the entries dropped answers true for; they go from
    // the file too, before anything can show them.
    QStringList listWithout(const QString &key, bool (*dropped)(const QString &entry));
    void setList(const QString &key, const QStringList &values);
    void clear();

private:
    std::unique_ptr<QSettings> m_settings;
};

// The user's configuration folder: on Unix XDG_CONFIG_HOME when it is an
// absolute path, else ~/.config, as the XDG rules say (Qt 6.4 takes a
// relative one against the working folder).
QString ConfigHome();
