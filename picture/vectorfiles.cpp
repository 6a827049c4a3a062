#include "picture/vectorfiles.h"

#include "draw/draw.h"
#include "draw/paintersurface.h"
#include "picture/levelpicture.h"
#include "platform/canvas.h"
#include "platform/error.h"

#include <QImageWriter>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSvgGenerator>

namespace {

QSaveFile &opened(QSaveFile &file)
{
    if (!file.open(QIODevice::WriteOnly))
        throw platform::Error(QStringLiteral("Cannot write %1: %2").arg(file.fileName(), file.errorString()));
    return file;
}

void commit(QSaveFile &file)
{
    if (!file.commit())
        throw platform::Error(QStringLiteral("Cannot write %1: %2").arg(file.fileName(), file.errorString()));
}

} // namespace

void PaintLevelVector(QPainter &painter, const list &level, const LevelPicture &picture)
{
    painter.fillRect(picture.area(), Qt::white);
    draw::PainterSurface surface(painter, picture.canvas().font());
    DrawLevelPicture(surface, level);
}

void PaintLevelPage(QPainter &painter, const QRect &page, const list &level, const QString &caption)
{
    const LevelPicture picture(level);
    painter.save();
    QFont title(QStringLiteral("Liberation Sans"));
    title.setPixelSize(std::max(page.height() / 30, 1));
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(Qt::black);
    const QRect titleBox(page.left(), page.top(), page.width(), painter.fontMetrics().height());
    painter.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter, caption);

    const QRect room = page.adjusted(0, titleBox.height() * 3 / 2, 0, 0);
    const QRect area = picture.area();
    const qreal scale = std::min(qreal(room.width()) / area.width(), qreal(room.height()) / area.height());
    painter.translate(room.left(), room.top());
    painter.scale(scale, scale);
    painter.translate(-area.left(), -area.top());
    painter.setClipRect(area);
    PaintLevelVector(painter, level, picture);
    painter.restore();
}

void WriteLevelSvg(const list &level, const QString &caption, const QString &path)
{
    const LevelPicture picture(level);
    QSaveFile file(path);
    QSvgGenerator svg;
    svg.setOutputDevice(&opened(file));
    svg.setTitle(caption);
    // One unit a canvas pixel, whatever the resolution a reader assumes.
    svg.setSize(picture.area().size());
    svg.setViewBox(QRect(QPoint(0, 0), picture.area().size()));
    svg.setResolution(96);
    {
        QPainter painter(&svg);
        painter.translate(-picture.area().topLeft());
        PaintLevelVector(painter, level, picture);
    }
    commit(file);
}

void WriteLevelPng(const list &level, const QString &path)
{
    QSaveFile file(path);
    QImageWriter writer(&opened(file), "png");
    if (!writer.write(LevelPicture(level).image()))
        throw platform::Error(QStringLiteral("Cannot write %1: %2").arg(path, writer.errorString()));
    commit(file);
}

void PaintLevelPages(QPagedPaintDevice &device, const QList<const list *> &levels)
{
    QPainter painter(&device);
    for (int i = 0; i < levels.size(); ++i) {
        if (i > 0)
            device.newPage();
        const QRect page = painter.viewport();
        PaintLevelPage(painter, page, *levels[i], LevelCaption(*levels[i]));
    }
}

void WriteModelPdf(const QList<const list *> &levels, const QString &path)
{
    QSaveFile file(path);
    {
        QPdfWriter pdf(&opened(file));
        pdf.setCreator(QStringLiteral("procmodeler"));
        pdf.setTitle(QStringLiteral("Model"));
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageOrientation(QPageLayout::Landscape);
        pdf.setPageMargins(QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
        pdf.setResolution(300);
        PaintLevelPages(pdf, levels);
    }
    commit(file);
}
