#include "fulllevel.h"

#include "draw/draw.h"
#include "draw/geometry.h"
#include "draw/surface.h"
#include "platform/canvas.h"

#include <QGuiApplication>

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

// One drag step on a full level: erase the level, move one element, paint
// the level, as every pointer move of a drag does.
int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    auto level = MakeFullLevel();
    platform::Canvas canvas;

    CharacterCounter counter;
    DrawLevel(counter, *level, Normal);
    std::printf("level: 256 processes, 256 arches, %lld characters\n", counter.characters);

    body &dragged = *level->ElementSlots[7].Element;
    DrawLevel(canvas, *level, Normal);
    const int steps = 300;
    std::vector<double> ms;
    ms.reserve(steps);
    for (int i = 0; i < steps; ++i) {
        const auto start = std::chrono::steady_clock::now();
        DrawLevel(canvas, *level, Erase);
        MoveTo(dragged, 100 + i % 400, 100 + (i * 3) % 400);
        DrawLevel(canvas, *level, Normal);
        const auto end = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("drag step min: %.2f ms, max: %.2f ms\n", ms.front(), ms.back());
    std::printf("drag step median: %.2f ms\n", ms[ms.size() / 2]);
    return 0;
}
