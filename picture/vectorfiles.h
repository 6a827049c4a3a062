#pragma once

#include <QList>
#include <QRect>
#include <QString>

#include <memory>

class QPainter;
class QPagedPaintDevice;
class QPdfWriter;
class QSaveFile;
struct list;
class LevelPicture;

// One page of a document: the caption on top, the level under it scaled to
// fit what is left of the page, its proportions kept, drawn as vector shapes.
void PaintLevelPage(QPainter &painter, const QRect &page, const list &level, const LevelPicture &picture,
    const QString &caption);

// The files of a level. Each throws platform::Error naming the file when it
// cannot be written, and then leaves no file behind.
void WriteLevelSvg(const list &level, const LevelPicture &picture, const QString &caption, const QString &path);
void WriteLevelPng(const LevelPicture &picture, const QString &path);
// The same, the level painted for the file alone.
void WriteLevelSvg(const list &level, const QString &caption, const QString &path);
void WriteLevelPng(const list &level, const QString &path);

// A PDF of levels, a page each, written as the pages come.
class ModelPdf
{
public:
    explicit ModelPdf(const QString &path);
    ~ModelPdf();

    void addPage(const list &level, const LevelPicture &picture, const QString &caption);
    // Writes the file; without it nothing is left behind.
    void finish();

private:
    std::unique_ptr<QSaveFile> m_file;
    std::unique_ptr<QPdfWriter> m_writer;
    std::unique_ptr<QPainter> m_painter;
};

// A page per level, in the order given, each titled with its caption.
void WriteModelPdf(const QList<const list *> &levels, const QString &path);

// Pages of levels onto any paged device, such as a printer.
void PaintLevelPages(QPagedPaintDevice &device, const QList<const list *> &levels);
