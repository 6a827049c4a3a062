#pragma once

#include <QStringList>

#include <functional>

struct list;

// Writes, for every level of the tree, "<caption>.svg" and "<caption>.png"
// into dir, then "model.pdf" with a page per level in depth-first order.
// Answers the files written, in that order; reports each as it is written.
QStringList ExportModel(const list &root, const QString &dir,
    const std::function<void(const QString &file)> &written = {});

// The names of the files ExportModel writes for the tree, in its order.
QStringList ExportFileNames(const list &root);

struct FolderExport
{
    QStringList files;      // in place, in the order of ExportModel
    QStringList staleFiles; // level pictures of an earlier export, left alone
};

// ExportModel into a user's folder, all or nothing (see ExportFolder): no
// file of the folder changes unless every file was written, none is written
// through a link, and none of the sources is written over. Reports each
// file once it is in place.
FolderExport ExportModelToFolder(const list &root, const QString &dir, const QStringList &sources,
    const std::function<void(const QString &file)> &placed = {});
