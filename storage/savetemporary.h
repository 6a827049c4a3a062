#pragma once

#include <QString>

#include <memory>

class QLockFile;

// The hidden file a save writes beside its target before the file takes the
// target's name: "." + the target's name (shortened to fit the file
// system's limit) + "." + six letters + ".saving". A lock file beside it
// (+ ".lock") holds the writer's process and host. A writer killed part way
// leaves both and the engine's journal; the next save into that folder
// removes them once the lock is stale, its process gone from this host. A
// live writer's files, another host's, and any file without such a lock
// are never touched.
class SaveTemporary
{
public:
    // Clears what dead writers left in target's folder, then makes the
    // empty file with the mode the umask allows. Throws platform::Error
    // naming the folder.
    explicit SaveTemporary(const QString &target);
    // Removes the file and the engine's files beside it, unless it took the
    // target's name, and the lock.
    ~SaveTemporary();
    SaveTemporary(const SaveTemporary &) = delete;
    SaveTemporary &operator=(const SaveTemporary &) = delete;

    const QString &path() const { return m_path; }
    // The file took the target's name: nothing of it to remove.
    void renamed() { m_renamed = true; }

    // Removes the files of writers that died in folder; answers how many
    // temporaries went.
    static int clearLeftovers(const QString &folder);
    // The longest file name folder's file system keeps, in bytes.
    static qsizetype longestName(const QString &folder);

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
    bool m_renamed = false;
};
