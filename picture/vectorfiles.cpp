/*
 * Turns levels into SVG, PNG and PDF files and paints them on paged devices. Files are written
 * through a QSaveFile between opened() and commit(), so an error thrown on the way leaves an
 * earlier file of that name as it was. A ModelPdf takes any number of addPage() calls and then one
 * finish(), without which no PDF appears. PaintLevelPage lays out a page for both the PDF and
 * PaintLevelPages.
 */
#include "model/levelcaption.h"
#include "picture/vectorfiles.h"

#include "canvas/canvas.h"
#include "core/error.h"
#include "core/writefailure.h"
#include "draw/draw.h"
#include "draw/paintersurface.h"
#include "draw/svgsurface.h"
#include "picture/levelpicture.h"

#include <QImageWriter>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace {

// Hands back the file it was given, so that opening it and using it fit in one expression; the
// caller still owns it.
QSaveFile &opened(QSaveFile &file)
{
    if (!file.open(QIODevice::WriteOnly))
        throw platform::Error(QStringLiteral("Cannot write %1: %2").arg(file.fileName(), file.errorString()));
    return file;
}

void commit(QSaveFile &file)
{
    // A write the device buffered fails only when flushed, and commit()
    // takes no note of that: a full disk would leave a cut-off file. A
    // write cut short gives no reason; the second try at the rest does.
    if (!(file.flush() || file.flush()) || !file.commit())
        throw platform::Error(
            QStringLiteral("Cannot write %1: %2").arg(file.fileName(), platform::WriteFailure(file.fileName(), file)));
}

// A picture of black and white only loses nothing in one bit a pixel, and
// its file is smaller and quicker to make.
QImage compact(const QImage &image)
{
    const int w = image.width(), h = image.height();
    for (int y = 0; y < h; ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb c = row[x] & 0xffffffu;
            // One pixel of any other colour is enough to keep the full image.
            if (c != 0 && c != 0xffffffu)
                return image;
        }
    }
    return image.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
}

} // namespace

void PaintLevelPage(QPainter &painter, const QRect &page, const list &level, const LevelPicture &picture,
    const QString &caption)
{
    // Paired with restore() below: font, pen, scale and clip would otherwise carry over to the
    // next page.
    painter.save();
    QFont title(QStringLiteral("Liberation Sans"));
    // A page 1200 high gets a title of 40 pixels. The lower bound is there because a pixel size of
    // 0 is not valid.
    title.setPixelSize(std::max(page.height() / 30, 1));
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(Qt::black);
    const QRect titleBox(page.left(), page.top(), page.width(), painter.fontMetrics().height());
    painter.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter, caption);

    const QRect room = page.adjusted(0, titleBox.height() * 3 / 2, 0, 0);
    const QRect area = picture.area();
    // The smaller ratio fits both ways and keeps the proportions: an area of 400 by 200 in a room
    // of 1200 by 500 allows 3 and 2.5, so 2.5 is used.
    const qreal scale = std::min(qreal(room.width()) / area.width(), qreal(room.height()) / area.height());
    // Points pass through these steps from the last to the first: the area's corner moves to the
    // origin, is scaled, and lands on the room's corner.
    painter.translate(room.left(), room.top());
    painter.scale(scale, scale);
    painter.translate(-area.left(), -area.top());
    // Set after the transformation, so the clip is given in the level's own coordinates.
    painter.setClipRect(area);
    {
        draw::PainterSurface surface(painter, picture.canvas().font());
        DrawLevelPicture(surface, level);
    }
    painter.restore();
}

void WriteLevelSvg(const list &level, const LevelPicture &picture, const QString &caption, const QString &path)
{
    draw::SvgSurface svg(picture.area(), caption, picture.canvas().font());
    // The level is drawn afresh as shapes; the picture only lends its area and font.
    DrawLevelPicture(svg, level);
    QSaveFile file(path);
    opened(file).write(svg.finish());
    commit(file);
}

void WriteLevelPng(const LevelPicture &picture, const QString &path)
{
    QSaveFile file(path);
    // The writer gets a device instead of a file name, so the format is named outright.
    QImageWriter writer(&opened(file), "png");
    writer.setCompression(1);
    if (!writer.write(compact(picture.image())))
        throw platform::Error(
            QStringLiteral("Cannot write %1: %2").arg(path, platform::WriteFailure(path, file, writer.errorString())));
    commit(file);
}

void WriteLevelSvg(const list &level, const QString &caption, const QString &path)
{
    // The temporary picture lives until the call returns.
    WriteLevelSvg(level, LevelPicture(level), caption, path);
}

void WriteLevelPng(const list &level, const QString &path)
{
    WriteLevelPng(LevelPicture(level), path);
}

void WriteModelPdf(const QList<const list *> &levels, const QString &path)
{
    ModelPdf pdf(path);
    for (const list *level : levels)
        pdf.addPage(*level, LevelPicture(*level), LevelCaption(*level));
    pdf.finish();
}

ModelPdf::ModelPdf(const QString &path) : m_file(std::make_unique<QSaveFile>(path))
{
    // The writer keeps a pointer to the file, so m_file must outlive it.
    m_writer = std::make_unique<QPdfWriter>(&opened(*m_file));
    m_writer->setCreator(QStringLiteral("procmodeler"));
    m_writer->setTitle(QStringLiteral("Model"));
    // The layout is set before any painter begins, so that the first page has it too.
    m_writer->setPageSize(QPageSize(QPageSize::A4));
    m_writer->setPageOrientation(QPageLayout::Landscape);
    m_writer->setPageMargins(QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
    m_writer->setResolution(300);
}

ModelPdf::~ModelPdf() = default;

void ModelPdf::addPage(const list &level, const LevelPicture &picture, const QString &caption)
{
    // Beginning to paint opens the first page by itself; newPage() there would leave a blank one
    // in front. Three levels make two newPage() calls.
    if (!m_painter)
        m_painter = std::make_unique<QPainter>(m_writer.get());
    else
        m_writer->newPage();
    PaintLevelPage(*m_painter, m_painter->viewport(), level, picture, caption);
}

void ModelPdf::finish()
{
    // With no level added, a painter is begun all the same, which gives a PDF of one blank page.
    if (!m_painter)
        m_painter = std::make_unique<QPainter>(m_writer.get());
    // The order matters: the painter completes the document on the writer, the writer lets go of
    // the file, and only then is the file committed. No page can be added afterwards, as the
    // writer is gone.
    m_painter->end();
    m_painter.reset();
    m_writer.reset();
    commit(*m_file);
}

void PaintLevelPages(QPagedPaintDevice &device, const QList<const list *> &levels)
{
    QPainter painter(&device);
    for (int i = 0; i < levels.size(); ++i) {
        if (i > 0)
            device.newPage();
        // Made inside the loop, so only one level's canvas is held at a time.
        const LevelPicture picture(*levels[i]);
        PaintLevelPage(painter, painter.viewport(), *levels[i], picture, LevelCaption(*levels[i]));
    }
}
