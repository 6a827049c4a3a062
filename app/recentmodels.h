#pragma once

#include <QString>
#include <QStringList>

// The model files last loaded or saved, newest first, kept in the user's
// settings so that the next start offers them too.
class RecentModels
{
public:
    static constexpr int Kept = 8;

    QStringList files() const;
    // Puts path first, once.
    void add(const QString &path);
    void remove(const QString &path);
};
