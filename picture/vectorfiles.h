#pragma once

#include <QList>
#include <QRect>
#include <QString>

class QPainter;
class QPagedPaintDevice;
struct list;
class LevelPicture;

// The level drawn as vector shapes onto a painter whose transformation puts
// canvas pixels where they belong; a white ground under the picture's area.
void PaintLevelVector(QPainter &painter, const list &level, const LevelPicture &picture);

// One page of a document: the caption on top, the level under it scaled to
// fit what is left of the page, its proportions kept.
void PaintLevelPage(QPainter &painter, const QRect &page, const list &level, const QString &caption);

// The files of a level and of a model. Each throws platform::Error naming
// the file when it cannot be written, and then leaves no file behind.
void WriteLevelSvg(const list &level, const QString &caption, const QString &path);
void WriteLevelPng(const list &level, const QString &path);
// A page per level, in the order given, each titled with its caption.
void WriteModelPdf(const QList<const list *> &levels, const QString &path);

// Pages of levels onto any paged device (a PDF, a printer).
void PaintLevelPages(QPagedPaintDevice &device, const QList<const list *> &levels);
