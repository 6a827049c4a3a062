#pragma once

#include <QStringList>

#include <functional>

struct list;

// Writes, for every level of the tree, "<caption>.svg" and "<caption>.png"
// into dir, then "model.pdf" with a page per level in depth-first order.
// Answers the files written, in that order; reports each as it is written.
QStringList ExportModel(const list &root, const QString &dir,
    const std::function<void(const QString &file)> &written = {});
