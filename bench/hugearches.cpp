#include "timing.h"

#include "canvas/canvas.h"
#include "draw/draw.h"
#include "draw/surface.h"

#include <QGuiApplication>

#include <climits>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int Arches = 64;

std::unique_ptr<body> element(int x, int y)
{
    auto e = std::make_unique<body>();
    SetupElement(*e, x, y, 120, 80, Object);
    return e;
}

} // namespace

// 64 arches whose shifts send one end some 2^31 pixels off the canvas, as a
// model file may hold them, painted on a canvas. Half
// leave the canvas from an element on it, half come in from far away; the
// sums stay within the int range, so every version draws the same lines.
int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    std::vector<std::unique_ptr<body>> elements;
    std::vector<Arch> arches;
    for (int k = 0; k < Arches; ++k) {
        Arch arch;
        arch.Used = 1;
        const int slope = 1 + k % 3;
        if (k % 2 == 0) {
            // From an element above and left of the canvas to far below right.
            elements.push_back(element(-300 - k, -200 - 3 * k));
            arch.First = elements.back().get();
            arch.FirstShiftX = INT_MAX;
            arch.FirstShiftY = INT_MAX / slope;
        } else {
            elements.push_back(element(50 + 10 * k, 700 - 5 * k));
            arch.First = elements.back().get();
            arch.SecondShiftX = -INT_MAX;
            arch.SecondShiftY = -INT_MAX / slope;
        }
        elements.push_back(element(200 + 9 * k, 100 + 12 * k));
        arch.Second = elements.back().get();
        arches.push_back(arch);
    }

    platform::Canvas canvas;
    draw::CanvasSurface surface(canvas);
    // Passes until a second has gone by, at least one.
    int passes = 0;
    const auto start = Clock::now();
    do {
        for (const Arch &arch : arches)
            DrawArch(surface, arch, Normal);
        ++passes;
    } while (msSince(start) < 1000);
    const double total = msSince(start);
    std::printf("passes: %d\n", passes);
    std::printf("%d arches painted: %.3f ms\n", Arches, total / passes);
    return 0;
}
