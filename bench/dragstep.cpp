#include "fulllevel.h"

#include "canvas/canvas.h"
#include "draw/draw.h"
#include "draw/levelrepaint.h"
#include "draw/surface.h"
#include "model/geometry.h"
#include "widgets/canvasview.h"

#include <QApplication>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

// Counts the characters the painters write.
class CharacterCounter final : public draw::Surface
{
public:
    long long characters = 0;
    void setPenColor(QRgb) override {}
    void setFontColor(QRgb) override {}
    void MoveTo(int, int) override {}
    void LineTo(int, int) override {}
    void Polyline(const QPoint *, int) override {}
    void Arc(int, int, int, int, int, int, int, int) override {}
    void Rectangle(int, int, int, int) override {}
    void TextOut(int, int, const QString &text) override { characters += text.size(); }
};

} // namespace

// The part of the view over the canvas rectangle painted again, as the
// window does when the canvas reports it changed.
void showChange(platform::CanvasView &view, const QRect &changed, QImage &shown)
{
    if (changed.isEmpty())
        return;
    const QRect part = QRect(view.viewPoint(changed.topLeft()), view.viewPoint(changed.bottomRight() + QPoint(1, 1)))
                           .adjusted(-1, -1, 1, 1)
                           .intersected(shown.rect());
    if (!part.isEmpty())
        view.render(&shown, part.topLeft(), QRegion(part));
}

// One drag step on a full level, as every pointer move of a drag makes it:
// either the figures that touch the change painted again, clipped to it, or
// the whole level erased and painted again; then the view shows what changed
// in the window's described size, at 100 % and 200 %, and reduced.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    auto level = MakeFullLevel();
    platform::Canvas canvas;
    CharacterCounter counter;
    DrawLevel(counter, *level, Normal);
    std::printf("level: 256 processes, 256 arches, %lld characters\n", counter.characters);

    body &dragged = *level->ElementSlots[7].Element;
    DrawLevel(canvas, *level, Normal);
    platform::CanvasView view(canvas);
    view.resize(778, 475);
    QImage shown(view.size(), QImage::Format_RGB32);

    const auto measure = [&](int zoom, bool whole) {
        view.setZoom(zoom);
        // Scrolled to the dragged element, as a user who zoomed in to it.
        view.setOffset(view.viewPoint(QPoint(100, 100)) + view.offset() - QPoint(50, 50));
        view.render(&shown);
        const int steps = 300;
        std::vector<double> ms;
        ms.reserve(steps);
        for (int i = 0; i < steps; ++i) {
            const auto start = std::chrono::steady_clock::now();
            const QPoint to(100 + i % 400, 100 + (i * 3) % 400);
            if (whole) {
                DrawLevel(canvas, *level, Erase);
                MoveTo(dragged, to.x(), to.y());
                DrawLevel(canvas, *level, Normal);
            } else {
                LevelRepaint repaint(canvas, *level);
                MoveTo(dragged, to.x(), to.y());
                repaint.finish();
            }
            showChange(view, canvas.takeDirty(), shown);
            const auto end = std::chrono::steady_clock::now();
            ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        }
        std::sort(ms.begin(), ms.end());
        std::printf("%s at %d %%: drag step min: %.2f ms, median: %.2f ms, max: %.2f ms\n",
                    whole ? "whole level" : "what changed", zoom, ms.front(), ms[ms.size() / 2], ms.back());
        return ms[ms.size() / 2];
    };
    // Reduced, every shown pixel is an average of the canvas pixels it covers.
    const double third = measure(33, false);
    const double quarter = measure(25, false);
    std::printf("drag step median at 33 %%: %.2f ms, at 25 %%: %.2f ms\n", third, quarter);
    const double wholeLevel = measure(100, true);
    measure(200, true);
    const double full = measure(100, false);
    const double enlarged = measure(200, false);
    std::printf("drag step median: %.2f ms, at 200 %%: %.2f ms, whole-level repaint: %.2f ms\n", full, enlarged,
                wholeLevel);
    return 0;
}
