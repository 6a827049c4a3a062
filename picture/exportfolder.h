#pragma once

#include "core/newfolders.h"

#include <QStringList>

#include <functional>
#include <memory>

class QTemporaryDir;

// A set of files put into a user's folder all together or not at all. They
// are written into a hidden folder inside it, so on the same file system,
// and renamed into place only once every one is there; the hidden folder
// goes on success and on failure alike.
//
// Before anything is written, and again before anything is moved, a name
// is refused (platform::Error naming the file) when the folder holds under
// it one of the sources (files the export reads, such as the model, by any
// path or link), a link, a folder or anything else that is not a plain file.
// The folder itself may be a link.
class ExportFolder
{
public:
    // Makes the folder when it is missing.
    ExportFolder(const QString &dir, const QStringList &names, const QStringList &sources = {});
    // Drops what was not moved in; a folder made here goes too if it is empty.
    ~ExportFolder();

    ExportFolder(const ExportFolder &) = delete;
    ExportFolder &operator=(const ExportFolder &) = delete;

    // Where the files are to be written.
    QString stagingPath() const;
    // Moves the files in, in the order of the names, replacing files of the
    // same names; reports each once it is in place. Answers their paths.
    QStringList commit(const std::function<void(const QString &file)> &placed = {});
    // Pictures of levels in the folder that are not among the names, left
    // there by an earlier export of a larger model.
    QStringList staleFiles() const;

private:
    QString target(const QString &name) const;
    void check() const;

    QString m_dir;
    QStringList m_names;
    QStringList m_sources;
    // The folders above the output that the export made, and takes back on failure.
    platform::NewFolders m_made;
    std::unique_ptr<QTemporaryDir> m_staging;
    bool m_moved = false;
};
