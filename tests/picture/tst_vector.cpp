#include "../storage/modeltext.h"
#include "canvas/canvas.h"
#include "draw/draw.h"
#include "draw/paintersurface.h"
#include "draw/svgsurface.h"
#include "picture/levelpicture.h"
#include "picture/modelexport.h"
#include "picture/vectorfiles.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <functional>

// A level's SVG drawn back to pixels must show what the canvas shows, and
// its PNG is the canvas cut to the painted part.
class TestVector : public QObject
{
    Q_OBJECT
private slots:
    void svgMatchesCanvas_data();
    void svgMatchesCanvas();
    void svgMatchesCanvasInLibrsvg_data() { svgMatchesCanvas_data(); }
    void svgMatchesCanvasInLibrsvg();
    void painterMatchesCanvas_data() { svgMatchesCanvas_data(); }
    void painterMatchesCanvas();
    void comparisonCatchesFaults_data();
    void comparisonCatchesFaults();
    void straightLinesLandOnPixels_data();
    void straightLinesLandOnPixels();
    void selectionIsNotExported();
    void pngIsCroppedToMargins_data();
    void pngIsCroppedToMargins();
    void emptyLevelIsItsMargins();
    void anyNameGivesWellFormedXml();
    void rowIsOneText_data();
    void rowIsOneText();
    void pdfTextIsSearchable();
};

using LevelEdit = std::function<void(list &)>;
Q_DECLARE_METATYPE(LevelEdit)

namespace {

body &element(list &level, int slot)
{
    return *level.ElementSlots[slot].Element;
}

void place(list &level, int slot, int x, int y, int length, int width)
{
    body &e = element(level, slot);
    e.X = x;
    e.Y = y;
    e.Length = length;
    e.Width = width;
}

void name(list &level, int slot, const QString &upper, const QString &lower = QString())
{
    element(level, slot).UpperName = upper;
    element(level, slot).LowerName = lower;
}

// Makes arch `arch` leave its switch from the end of output mark `mark`.
void fromAlternative(list &level, int arch, int mark)
{
    Arch &a = level.ArchSlots[arch];
    const int outputs = a.First->SwitchNum;
    a.FirstShiftX = 2 * Spacing;
    a.FirstShiftY = Spacing * (4 * mark + 2 - 2 * outputs);
    a.SecondShiftX = 0;
    a.SecondShiftY = 0;
}

std::unique_ptr<list> makeLevel(const QString &text, const LevelEdit &edit)
{
    auto level = ModelFromText(text);
    if (edit)
        edit(*level);
    return level;
}

// How a pixel looks to a reader: how far its darkest channel is from white,
// and its hue, blue or red when that channel leads by more than half of it,
// else neutral (black and the greys of its smoothed edges).
enum class Hue { Neutral, Blue, Red };

int inkOf(QRgb p)
{
    return 255 - std::min({qRed(p), qGreen(p), qBlue(p)});
}

Hue hueOf(QRgb p)
{
    const int half = inkOf(p) / 2;
    if (qBlue(p) - std::max(qRed(p), qGreen(p)) > half)
        return Hue::Blue;
    if (qRed(p) - std::max(qGreen(p), qBlue(p)) > half)
        return Hue::Red;
    return Hue::Neutral;
}

// The tolerance between the canvas and a vector rendering of it: smoothing
// greys the edges of slanted and curved shapes, and outline glyphs fall a
// pixel either way of the canvas's bitmap ones. So every clearly painted
// pixel (ink at least 128) of either picture must have, within one pixel
// (Chebyshev distance) in the other picture, a visible pixel (ink at least
// 32) of the same hue. Answers the first pixel that has none, in canvas
// coordinates, or nothing when the pictures agree. Pixels in `skipped`
// (canvas coordinates) are not asked about.
constexpr int ClearInk = 128;
constexpr int VisibleInk = 32;

QString unmatched(const QImage &from, const QImage &in, QPoint origin, const char *fromName, const char *inName,
    const QRegion &skipped)
{
    for (int y = 0; y < from.height(); ++y) {
        for (int x = 0; x < from.width(); ++x) {
            const QRgb p = from.pixel(x, y);
            if (inkOf(p) < ClearInk || skipped.contains(origin + QPoint(x, y)))
                continue;
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy)
                for (int dx = -1; dx <= 1 && !found; ++dx) {
                    const int u = x + dx, v = y + dy;
                    if (!in.rect().contains(u, v))
                        continue;
                    const QRgb q = in.pixel(u, v);
                    found = inkOf(q) >= VisibleInk && hueOf(q) == hueOf(p);
                }
            if (!found)
                return QStringLiteral("%1 pixel (%2, %3) #%4 has nothing like it within 1 px in the %5, which has #%6 there")
                    .arg(QLatin1String(fromName))
                    .arg(origin.x() + x)
                    .arg(origin.y() + y)
                    .arg(p & 0xffffff, 6, 16, QLatin1Char('0'))
                    .arg(QLatin1String(inName))
                    .arg(in.pixel(x, y) & 0xffffff, 6, 16, QLatin1Char('0'));
        }
    }
    return QString();
}

QString difference(const QImage &canvas, const QImage &vector, QPoint origin, const QRegion &skipped = {})
{
    if (canvas.size() != vector.size())
        return QStringLiteral("sizes differ");
    const QString missing = unmatched(canvas, vector, origin, "canvas", "vector picture", skipped);
    return missing.isEmpty() ? unmatched(vector, canvas, origin, "vector picture", "canvas", skipped) : missing;
}

// The SVG drawn at one pixel a unit onto white.
QImage rendered(QSvgRenderer &svg, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    svg.render(&painter, QRectF(QPointF(0, 0), size));
    return image;
}

// The SVG file drawn by librsvg at the size it gives itself, onto white;
// a null image and the reason when that fails. The tests need the program:
// scripts/setup installs it.
QImage rsvgRendered(const QString &path, QString &error)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("rsvg-convert"));
    if (program.isEmpty()) {
        error = QStringLiteral("rsvg-convert is missing: run scripts/setup");
        return {};
    }
    const QString png = path + QStringLiteral(".png");
    QProcess rsvg;
    rsvg.start(program, {QStringLiteral("--format=png"), QStringLiteral("--output"), png, path});
    if (!rsvg.waitForFinished(60000) || rsvg.exitStatus() != QProcess::NormalExit || rsvg.exitCode() != 0) {
        error = QStringLiteral("rsvg-convert failed: ") + QString::fromLocal8Bit(rsvg.readAllStandardError());
        return {};
    }
    const QImage drawn(png);
    if (drawn.isNull()) {
        error = QStringLiteral("rsvg-convert wrote no picture");
        return {};
    }
    QImage image(drawn.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.drawImage(0, 0, drawn);
    return image;
}

// Where the canvas writes texts: their character cells and a pixel around
// them for ink that leaves the cell.
class TextCells final : public draw::Surface
{
public:
    explicit TextCells(const QFont &font) : m_metrics(font) { }

    void setPenColor(QRgb) override { }
    void setFontColor(QRgb) override { }
    void MoveTo(int, int) override { }
    void LineTo(int, int) override { }
    void Arc(int, int, int, int, int, int, int, int) override { }
    void Rectangle(int, int, int, int) override { }
    void TextOut(int x, int y, const QString &text) override
    {
        cells += QRect(x, y, m_metrics.horizontalAdvance(text), m_metrics.height()).adjusted(-1, -1, 1, 1);
    }

    QRegion cells;

private:
    QFontMetrics m_metrics;
};

QRegion textCells(const list &level, const LevelPicture &picture)
{
    TextCells surface(picture.canvas().font());
    DrawLevelPicture(surface, level);
    return surface.cells;
}

int countHue(const QImage &image, Hue hue)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += inkOf(image.pixel(x, y)) >= VisibleInk && hueOf(image.pixel(x, y)) == hue;
    return n;
}

// Passes everything on but spoils one kind of shape, for a comparison that
// must then fail.
class FaultySurface final : public draw::Surface
{
public:
    enum Fault { Nothing, NoArcs, NoTexts, NoSlantedLines, NoRectangles, NoPolylines, ArcsReversed, TextsLower };

    FaultySurface(draw::Surface &surface, Fault fault) : m_surface(surface), m_fault(fault) {}

    void setPenColor(QRgb c) override { m_surface.setPenColor(c); }
    void setFontColor(QRgb c) override { m_surface.setFontColor(c); }
    void MoveTo(int x, int y) override
    {
        m_pos = QPoint(x, y);
        m_surface.MoveTo(x, y);
    }
    void LineTo(int x, int y) override
    {
        // Arch lines are the only slanted ones.
        if (m_fault == NoSlantedLines && m_pos.x() != x && m_pos.y() != y)
            m_surface.MoveTo(x, y);
        else
            m_surface.LineTo(x, y);
        m_pos = QPoint(x, y);
    }
    void Polyline(const QPoint *points, int count) override
    {
        if (m_fault != NoPolylines)
            m_surface.Polyline(points, count);
    }
    void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) override
    {
        if (m_fault == ArcsReversed)
            m_surface.Arc(x1, y1, x2, y2, x4, y4, x3, y3);
        else if (m_fault != NoArcs)
            m_surface.Arc(x1, y1, x2, y2, x3, y3, x4, y4);
    }
    void Rectangle(int x1, int y1, int x2, int y2) override
    {
        if (m_fault != NoRectangles)
            m_surface.Rectangle(x1, y1, x2, y2);
    }
    void TextOut(int x, int y, const QString &text) override
    {
        if (m_fault != NoTexts)
            m_surface.TextOut(x, m_fault == TextsLower ? y + 2 : y, text);
    }

private:
    draw::Surface &m_surface;
    Fault m_fault;
    QPoint m_pos;
};

// What WriteLevelSvg writes, drawn through a FaultySurface.
QByteArray faultySvg(const list &level, const LevelPicture &picture, FaultySurface::Fault fault)
{
    draw::SvgSurface svg(picture.area(), QStringLiteral("Диаграмма А0"), picture.canvas().font());
    FaultySurface surface(svg, fault);
    DrawLevelPicture(surface, level);
    return svg.finish();
}

// The level drawn by the painter surface onto an image at scale 1, as a
// page or a printer gets it, antialiased.
QImage painted(const list &level, const LevelPicture &picture)
{
    QImage image(picture.area().size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(-picture.area().topLeft());
    draw::PainterSurface surface(painter, picture.canvas().font());
    DrawLevelPicture(surface, level);
    return image;
}

// The width and height an SVG file gives itself, in CSS pixels (96 an inch).
QSizeF svgSize(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QXmlStreamReader xml(&file);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("svg"))
        return {};
    const auto pixels = [&](QLatin1String attribute) {
        QString length = xml.attributes().value(attribute).toString();
        qreal scale = 1;
        if (length.endsWith(QLatin1String("mm"))) {
            length.chop(2);
            scale = 96 / 25.4;
        } else if (length.endsWith(QLatin1String("px"))) {
            length.chop(2);
        }
        bool ok = false;
        const qreal value = length.toDouble(&ok);
        return ok ? value * scale : -1;
    };
    return QSizeF(pixels(QLatin1String("width")), pixels(QLatin1String("height")));
}

// The level written as an SVG file in dir, as an export writes the root;
// empty when dir could not be made.
QString writtenSvg(const list &level, const QTemporaryDir &dir)
{
    if (!dir.isValid())
        return QString();
    const QString path = dir.filePath(QStringLiteral("level.svg"));
    WriteLevelSvg(level, QStringLiteral("Диаграмма А0"), path);
    return path;
}

} // namespace

void TestVector::svgMatchesCanvas_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<LevelEdit>("edit");

    QTest::newRow("process") << "P" << LevelEdit([](list &l) {
        place(l, 0, 100, 80, 150, 70);
        name(l, 0, "Petrov Ivan", "checks the order");
    });
    QTest::newRow("object") << "O" << LevelEdit([](list &l) { place(l, 0, 100, 80, 120, 60); });
    for (int n : {2, 3, 4, -2, -3, -4})
        QTest::addRow("switch %+d", n) << QStringLiteral("S%1").arg(n)
                                        << LevelEdit([](list &l) { place(l, 0, 100, 80, 50, 100); });
    QTest::newRow("wrapped labels") << "P O" << LevelEdit([](list &l) {
        place(l, 0, 100, 80, 160, 120);
        name(l, 0, "Petrov Ivan Ivanovich, chief accountant", "checks and signs the monthly report");
        place(l, 1, 340, 90, 130, 90);
        name(l, 1, "Квартальный отчёт отдела продаж");
    });
    QTest::newRow("cut labels") << "P O P" << LevelEdit([](list &l) {
        place(l, 0, 100, 80, 110, 70);
        name(l, 0, "Главный_бухгалтер_предприятия", "проверяет_и_подписывает");
        place(l, 1, 300, 80, 110, 70);
        name(l, 1, "Невероятнодлинноеимяобъекта");
        // Each half is too low for one line of text.
        place(l, 2, 500, 80, 150, 30);
        name(l, 2, "Petrov", "checks");
    });
    QTest::newRow("markup characters in labels") << "P O" << LevelEdit([](list &l) {
        place(l, 0, 100, 80, 150, 70);
        name(l, 0, "R&D <lab>", "\"tests\" & 'signs'");
        place(l, 1, 300, 80, 110, 70);
        name(l, 1, "<svg>&amp;");
    });
    QTest::newRow("arches from objects") << "O O P P | 0>2 1>2 1>3" << LevelEdit([](list &l) {
        place(l, 0, 60, 60, 110, 70);
        place(l, 1, 60, 300, 110, 70);
        place(l, 2, 400, 150, 150, 72);
        place(l, 3, 400, 400, 150, 71);
    });
    QTest::newRow("arches from alternatives") << "S3 P P P O | 4>0 0>1 0>2 0>3" << LevelEdit([](list &l) {
        place(l, 0, 300, 200, 50, 100);
        place(l, 1, 500, 80, 150, 70);
        place(l, 2, 500, 215, 150, 70);
        place(l, 3, 500, 360, 150, 70);
        place(l, 4, 60, 210, 110, 70);
        for (int arch = 1; arch <= 3; ++arch)
            fromAlternative(l, arch, arch - 1);
    });
    QTest::newRow("selected element") << "O P | 0>1" << LevelEdit([](list &l) {
        place(l, 0, 60, 60, 110, 70);
        place(l, 1, 300, 140, 150, 70);
        element(l, 1).Selected = 1;
    });
    // Odd sides: the ends' centres fall between pixels.
    QTest::newRow("tall process") << "P O | 1>0" << LevelEdit([](list &l) {
        place(l, 0, 400, 100, 91, 201);
        name(l, 0, "Petrov Ivan", "checks the order");
        place(l, 1, 100, 250, 110, 70);
    });
    // Allowed values that reach some 2^31 pixels away: what lies on the
    // canvas is drawn as there, the rest is cut off rather than written.
    QTest::newRow("arches reaching the ends of the int range") << "O O P | 0>2 1>2" << LevelEdit([](list &l) {
        place(l, 0, 60, 60, 110, 70);
        place(l, 1, 60, 300, 110, 70);
        place(l, 2, 400, 150, 150, 72);
        l.ArchSlots[0].FirstShiftX = -2147483647;
        l.ArchSlots[0].FirstShiftY = 2147483647;
        l.ArchSlots[1].FirstShiftX = 2147483647;
        l.ArchSlots[1].FirstShiftY = -1000000007;
    });
    QTest::newRow("a process reaching far to the right") << "P O" << LevelEdit([](list &l) {
        place(l, 0, 300, 300, 2000000001, 80);
        place(l, 1, 60, 60, 110, 70);
    });
    // A long row shows a reader that strays from the grid; blanks keep
    // their cells, at the ends too.
    QTest::newRow("long rows with blanks") << "P O" << LevelEdit([](list &l) {
        place(l, 0, 60, 60, 440, 70);
        name(l, 0, "Petrov Ivan Ivanovich, chief accountant of Иванов & Co", "  checks  the  order  ");
        place(l, 1, 60, 200, 440, 70);
        name(l, 1, "  WWWW iiii MMMM ЖЖЖЖ ....  ");
    });
}

// Qt's reader sets a text from its first place on by the font's own
// advances: it takes neither the list of places nor the letter spacing, so a
// long row drifts left of the canvas's grid (7 px over 34 characters). Here
// it is asked about every pixel outside the texts; librsvg judges the rest.
void TestVector::svgMatchesCanvas()
{
    QFETCH(QString, model);
    QFETCH(LevelEdit, edit);
    const auto level = makeLevel(model, edit);
    const LevelPicture picture(*level);
    QTemporaryDir dir;
    const QString path = writtenSvg(*level, dir);
    QVERIFY(!path.isEmpty());

    // One unit a canvas pixel: drawn at the size the file gives itself, with
    // a view box of that size, it is as large as the canvas picture.
    const QSizeF size = svgSize(path);
    QVERIFY2(qAbs(size.width() - qRound(size.width())) < 0.05 && qAbs(size.height() - qRound(size.height())) < 0.05,
        qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
    QSvgRenderer svg(path);
    QVERIFY(svg.isValid());
    QCOMPARE(svg.viewBoxF(), QRectF(picture.area()));
    const QImage canvas = picture.image();
    const QImage vector = rendered(svg, size.toSize());
    QCOMPARE(vector.size(), canvas.size());
    const QString diff = difference(canvas, vector, picture.area().topLeft(), textCells(*level, picture));
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
}

// An independent reader, texts and all.
void TestVector::svgMatchesCanvasInLibrsvg()
{
    QFETCH(QString, model);
    QFETCH(LevelEdit, edit);
    const auto level = makeLevel(model, edit);
    const LevelPicture picture(*level);
    QTemporaryDir dir;
    const QString path = writtenSvg(*level, dir);
    QVERIFY(!path.isEmpty());
    QString error;
    const QImage vector = rsvgRendered(path, error);
    QVERIFY2(!vector.isNull(), qPrintable(error));
    QCOMPARE(vector.size(), picture.area().size());
    const QString diff = difference(picture.image(), vector, picture.area().topLeft());
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
}

void TestVector::painterMatchesCanvas()
{
    QFETCH(QString, model);
    QFETCH(LevelEdit, edit);
    const auto level = makeLevel(model, edit);
    const LevelPicture picture(*level);
    const QImage canvas = picture.image();
    const QString diff = difference(canvas, painted(*level, picture), picture.area().topLeft());
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
}

void TestVector::comparisonCatchesFaults_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<bool>("alike");
    // Faults in the texts, which only librsvg is asked about.
    QTest::addColumn<bool>("inTexts");

    QTest::newRow("none") << int(FaultySurface::Nothing) << true << false;
    QTest::newRow("no arcs") << int(FaultySurface::NoArcs) << false << false;
    QTest::newRow("no texts") << int(FaultySurface::NoTexts) << false << true;
    QTest::newRow("no arch lines") << int(FaultySurface::NoSlantedLines) << false << false;
    QTest::newRow("no arch markers") << int(FaultySurface::NoRectangles) << false << false;
    QTest::newRow("no object boxes") << int(FaultySurface::NoPolylines) << false << false;
    QTest::newRow("arcs the other way round") << int(FaultySurface::ArcsReversed) << false << false;
    QTest::newRow("texts 2 px lower") << int(FaultySurface::TextsLower) << false << true;
}

void TestVector::comparisonCatchesFaults()
{
    QFETCH(int, fault);
    QFETCH(bool, alike);
    QFETCH(bool, inTexts);
    // A level with every kind of shape: arcs, labels, slanted arch lines,
    // arch markers and an object's box. The first arch enters its process
    // below the marker, which would else hide under the line's end.
    const auto level = makeLevel("O P S3 P | 0>1 2>3", [](list &l) {
        place(l, 0, 60, 60, 110, 70);
        place(l, 1, 300, 140, 150, 70);
        place(l, 2, 120, 260, 50, 100);
        place(l, 3, 400, 330, 150, 70);
        l.ArchSlots[0].SecondShiftY = 12;
        fromAlternative(l, 1, 0);
    });
    const LevelPicture picture(*level);
    const QByteArray file = faultySvg(*level, picture, FaultySurface::Fault(fault));
    const QPoint origin = picture.area().topLeft();

    if (!inTexts) {
        QSvgRenderer svg(file);
        QVERIFY(svg.isValid());
        const QString diff
            = difference(picture.image(), rendered(svg, picture.area().size()), origin, textCells(*level, picture));
        if (alike)
            QVERIFY2(diff.isEmpty(), qPrintable(diff));
        else
            QVERIFY2(!diff.isEmpty(), "the comparison of Qt's picture misses the fault");
    }

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("level.svg");
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(file);
    out.close();
    QString error;
    const QImage vector = rsvgRendered(path, error);
    QVERIFY2(!vector.isNull(), qPrintable(error));
    const QString diff = difference(picture.image(), vector, origin);
    if (alike)
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    else
        QVERIFY2(!diff.isEmpty(), "the comparison of librsvg's picture misses the fault");
}

void TestVector::straightLinesLandOnPixels_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<LevelEdit>("edit");
    QTest::addColumn<QList<QLine>>("runs");

    QTest::newRow("object box") << "O" << LevelEdit([](list &l) { place(l, 0, 100, 80, 120, 60); })
                                << QList<QLine>{{102, 80, 218, 80}, {102, 140, 218, 140}, {100, 82, 100, 138},
                                                {220, 82, 220, 138}};
    QTest::newRow("process") << "P" << LevelEdit([](list &l) { place(l, 0, 100, 80, 150, 70); })
                             << QList<QLine>{{140, 80, 210, 80}, {140, 150, 210, 150}, {104, 115, 245, 115}};
    QTest::newRow("tall process") << "P" << LevelEdit([](list &l) {
        place(l, 0, 400, 100, 90, 200);
        name(l, 0, "Ivan", "signs");
    }) << QList<QLine>{{400, 150, 400, 197}, {400, 203, 400, 250}, {490, 150, 490, 197}, {490, 203, 490, 250},
                       {404, 200, 486, 200}};
}

// Level and upright lines run along pixel rows and columns on the canvas;
// the vector lines must cover the same pixels, not straddle two.
void TestVector::straightLinesLandOnPixels()
{
    QFETCH(QString, model);
    QFETCH(LevelEdit, edit);
    QFETCH(QList<QLine>, runs);
    const auto level = makeLevel(model, edit);
    const LevelPicture picture(*level);
    QTemporaryDir dir;
    const QString path = writtenSvg(*level, dir);
    QVERIFY(!path.isEmpty());
    QSvgRenderer svg(path);
    const QImage vector = rendered(svg, picture.area().size());
    const QPoint origin = picture.area().topLeft();

    for (const QLine &run : runs) {
        const QPoint step = run.dx() ? QPoint(1, 0) : QPoint(0, 1);
        const QPoint side = run.dx() ? QPoint(0, 1) : QPoint(1, 0);
        for (QPoint p = run.p1(); p != run.p2() + step; p += step) {
            const QString where = QStringLiteral("(%1, %2)").arg(p.x()).arg(p.y());
            QVERIFY2(picture.canvas().pixel(p.x(), p.y()) == platform::clBlack, qPrintable("canvas " + where));
            QVERIFY2(inkOf(vector.pixel(p - origin)) > 224, qPrintable("vector line not solid at " + where));
            QVERIFY2(inkOf(vector.pixel(p - origin + side)) < VisibleInk, qPrintable("vector line spills past " + where));
            QVERIFY2(inkOf(vector.pixel(p - origin - side)) < VisibleInk, qPrintable("vector line spills before " + where));
        }
    }
}

void TestVector::selectionIsNotExported()
{
    const auto level = makeLevel("O P | 0>1", [](list &l) {
        place(l, 0, 60, 60, 110, 70);
        place(l, 1, 300, 140, 150, 70);
        element(l, 1).Selected = 1;
    });
    {
        // The editor shows it blue, so blue is what would leak.
        platform::Canvas shown;
        platform::PrepareCanvas(shown);
        DrawLevel(shown, *level, Normal);
        QVERIFY(countHue(shown.image(), Hue::Blue) > 0);
    }
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString png = dir.filePath("level.png"), svgPath = dir.filePath("level.svg");
    WriteLevelPng(*level, png);
    WriteLevelSvg(*level, "Диаграмма А0", svgPath);

    const QImage pngImage(png);
    QVERIFY(!pngImage.isNull());
    QVERIFY(countHue(pngImage, Hue::Neutral) > 0);
    QCOMPARE(countHue(pngImage, Hue::Blue), 0);

    QSvgRenderer svg(svgPath);
    const QImage vector = rendered(svg, pngImage.size());
    QVERIFY(countHue(vector, Hue::Neutral) > 0);
    QCOMPARE(countHue(vector, Hue::Blue), 0);
    // Nor is it cleared by the export.
    QCOMPARE(element(*level, 1).Selected, 1);
}

void TestVector::pngIsCroppedToMargins_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<LevelEdit>("edit");
    QTest::addColumn<QMargins>("margins");

    QTest::newRow("object") << "O" << LevelEdit([](list &l) { place(l, 0, 300, 300, 110, 70); })
                            << QMargins(10, 10, 10, 10);
    // The input marks stick out left of the switch's box.
    QTest::newRow("join") << "S-3" << LevelEdit([](list &l) { place(l, 0, 300, 300, 50, 100); })
                          << QMargins(10, 10, 10, 10);
    QTest::newRow("arch out of its object") << "O P | 0>1" << LevelEdit([](list &l) {
        place(l, 0, 300, 300, 110, 70);
        place(l, 1, 200, 500, 150, 70);
        l.ArchSlots[0].FirstShiftX = 60;
    }) << QMargins(10, 10, 10, 10);
    // The margin is cut where the canvas ends.
    QTest::newRow("top left of the canvas") << "O" << LevelEdit([](list &l) { place(l, 0, 4, 6, 110, 70); })
                                            << QMargins(4, 6, 10, 10);
    QTest::newRow("bottom right of the canvas") << "O" << LevelEdit([](list &l) { place(l, 0, 880, 920, 110, 70); })
                                                << QMargins(10, 10, 9, 9);
}

void TestVector::pngIsCroppedToMargins()
{
    QFETCH(QString, model);
    QFETCH(LevelEdit, edit);
    QFETCH(QMargins, margins);
    const auto level = makeLevel(model, edit);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("level.png");
    WriteLevelPng(*level, path);
    const QImage png = QImage(path).convertToFormat(QImage::Format_RGB32);
    QVERIFY(!png.isNull());

    int left = png.width(), top = png.height(), right = -1, bottom = -1;
    for (int y = 0; y < png.height(); ++y)
        for (int x = 0; x < png.width(); ++x)
            if ((png.pixel(x, y) & 0xffffff) != 0xffffff) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    QVERIFY(right >= 0);
    QCOMPARE(QMargins(left, top, png.width() - 1 - right, png.height() - 1 - bottom), margins);
    QCOMPARE(png, LevelPicture(*level).image());
}

void TestVector::emptyLevelIsItsMargins()
{
    const auto level = ModelFromText(QString());
    const LevelPicture picture(*level);
    QCOMPARE(picture.area(), QRect(0, 0, 20, 20));
    QImage white(20, 20, QImage::Format_RGB32);
    white.fill(Qt::white);
    QCOMPARE(picture.image(), white);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString png = dir.filePath("level.png"), svgPath = dir.filePath("level.svg");
    WriteLevelPng(*level, png);
    QCOMPARE(QImage(png).convertToFormat(QImage::Format_RGB32), white);
    WriteLevelSvg(*level, "Диаграмма А0", svgPath);
    QSvgRenderer svg(svgPath);
    QVERIFY(svg.isValid());
    QCOMPARE(svg.viewBoxF().size(), QSizeF(20, 20));
    QCOMPARE(rendered(svg, QSize(20, 20)), white);
}



void TestVector::anyNameGivesWellFormedXml()
{
    // Characters XML cannot hold, a lone half of a surrogate pair, and a
    // character beyond the basic plane, which must stay whole.
    const QString odd = QStringLiteral("a\x01b") + QChar(0xffff) + QChar(0xfffe) + QChar(0xd800) + QStringLiteral("c ")
        + QString::fromUcs4(U"\U0001F600") + QStringLiteral(" ]]> & <");
    const auto level = makeLevel("P O", [&](list &l) {
        place(l, 0, 100, 80, 400, 70);
        name(l, 0, odd, odd);
        place(l, 1, 100, 300, 400, 70);
        name(l, 1, odd);
    });
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("odd.svg");
    WriteLevelSvg(*level, odd, path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QStringList texts;
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("text"))
            texts << xml.readElementText();
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    const QString tail = QStringLiteral("c ") + QString::fromUcs4(U"\U0001F600") + QStringLiteral(" ]]> & <");
    QVERIFY(std::any_of(texts.cbegin(), texts.cend(), [&](const QString &t) { return t.endsWith(tail); }));
}

void TestVector::rowIsOneText_data()
{
    QTest::addColumn<QString>("name");
    // The text a reader gets back, and the bytes of the file that hold it.
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QByteArray>("bytes");

    const QString cyrillic = QStringLiteral("Иванов");
    QTest::newRow("Cyrillic") << cyrillic << cyrillic << cyrillic.toUtf8();
    const QString blanks = QStringLiteral("  Иван  Петров  ");
    QTest::newRow("blanks inside and at the ends") << blanks << blanks << blanks.toUtf8();
    QTest::newRow("markup") << QStringLiteral("O'Neil & <Co>") << QStringLiteral("O'Neil & <Co>")
                            << QByteArray("O'Neil &amp; &lt;Co&gt;");
    const QString wide = QStringLiteral("Smile ") + QString::fromUcs4(U"\U0001F600") + QStringLiteral(" now");
    QTest::newRow("beyond the basic plane") << wide << wide << wide.toUtf8();
    const QString replaced = QStringLiteral("Tab") + QChar::ReplacementCharacter + QStringLiteral("and")
        + QChar::ReplacementCharacter + QStringLiteral("bell");
    QTest::newRow("control characters") << QStringLiteral("Tab\tand\abell") << replaced << replaced.toUtf8();
}

// A row of a label is one text, its words as they are, so that a reader
// finds, selects and copies them; each character keeps its cell.
void TestVector::rowIsOneText()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QFETCH(QByteArray, bytes);
    const auto level = makeLevel("O", [&](list &l) {
        place(l, 0, 100, 80, 400, 70);
        ::name(l, 0, name);
    });
    QTemporaryDir dir;
    const QString path = writtenSvg(*level, dir);
    QVERIFY(!path.isEmpty());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray contents = file.readAll();
    QVERIFY2(contents.contains(bytes), contents.constData());

    QXmlStreamReader xml(contents);
    QStringList texts;
    QList<QStringList> places;
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("text")) {
            places << xml.attributes().value(QLatin1String("x")).toString().split(QLatin1Char(' '));
            texts << xml.readElementText();
        }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(texts.size(), 1);
    const QString row = texts[0];
    QVERIFY2(row.endsWith(QLatin1Char(' ') + shown), qPrintable(row));

    // One place per character, a character beyond the basic plane being
    // one, at the cell of its first unit.
    const QStringList &x = places[0];
    QCOMPARE(x.size(), row.toUcs4().size());
    int unit = 0;
    for (int i = 0; i < x.size(); ++i) {
        QCOMPARE(x[i].toInt(), x[0].toInt() + 8 * unit);
        unit += QChar::requiresSurrogates(row.toUcs4()[i]) ? 2 : 1;
    }
}

// The pages keep their texts as text: a PDF reader finds a name.
void TestVector::pdfTextIsSearchable()
{
    const auto level = makeLevel("P O", [](list &l) {
        place(l, 0, 100, 80, 200, 70);
        name(l, 0, "Иванов", "проверяет");
        place(l, 1, 400, 80, 200, 70);
        name(l, 1, "Квартальный отчёт");
    });
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ExportModel(*level, dir.path());
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    QVERIFY2(!program.isEmpty(), "pdftotext is missing: run scripts/setup");
    QProcess pdftotext;
    pdftotext.start(
        program, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), dir.filePath("model.pdf"), QStringLiteral("-")});
    QVERIFY(pdftotext.waitForFinished(60000));
    QCOMPARE(pdftotext.exitCode(), 0);
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    for (const QString &word :
        {QStringLiteral("Иванов"), QStringLiteral("проверяет"), QStringLiteral("Квартальный отчёт")})
        QVERIFY2(text.contains(word), qPrintable(text));
}

QTEST_MAIN(TestVector)
#include "tst_vector.moc"
