#pragma once

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace platform {

// The folders a path needs that are not there yet: made as `mkdir -p`
// makes them, and taken back when what they were made for fails, as far as
// they are still empty, so whatever came into them meanwhile stays.
class NewFolders
{
public:
    // Makes dir and whichever of its parents are missing; false when that
    // fails. Nothing is made when dir is there.
    bool make(const QString &dir)
    {
        m_made.clear();
        for (QString p = QDir::cleanPath(QFileInfo(dir).absoluteFilePath()); !QFileInfo::exists(p);) {
            m_made << p;
            const QString up = QFileInfo(p).path();
            if (up == p)
                break;
            p = up;
        }
        return m_made.isEmpty() || QDir().mkpath(m_made.first());
    }

    // Removes the folders made, the deepest first, while they are empty.
    void removeEmpty() const
    {
        for (const QString &folder : m_made)
            if (!QDir().rmdir(folder))
                break;
    }

private:
    QStringList m_made; // deepest first
};

} // namespace platform
