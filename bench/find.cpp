#include "app/Unit1.h"
#include "app/findwindow.h"
#include "app/forms.h"
#include "app/outlinewindow.h"
#include "generatedmodel.h"
#include "timing.h"
#include "windowapp.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTreeWidget>

#include <cstdio>
#include <vector>

namespace {

// Enter in the find window's text, and the window's events after it: what
// the user waits for until the list shows.
void pressEnter(QWidget *to)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(to, &release);
    QApplication::processEvents();
}

} // namespace

// Find on the generated model of 10,004 elements on 41 levels in one chain,
// so that its last level lies 40 levels below the root: the median time from
// Enter to the list shown, and of going to a match on the deepest level
// (its level shown, the element picked, the view scrolled and painted).
int main(int argc, char **argv)
{
    WindowApp app(argc, argv);
    CreateForms();
    GeneratedModelShape shape;
    shape.Levels = 41;
    shape.ElementsPerLevel = 244;
    shape.Fanout = 1;
    Form1->RootLevel = GenerateModel(shape);
    Form1->CurrentLevel = Form1->RootLevel.get();
    Form1->history().reset();
    Form1->show();
    const ModelCounts counts = CountModel(*Form1->RootLevel);
    std::printf("model: %d levels, %d elements\n", counts.Levels, counts.Elements);

    FindWindow &find = *Form1->Finder;
    find.open();
    QApplication::processEvents();
    const int runs = 21;
    std::vector<double> findMs;
    for (int i = 0; i < runs; ++i) {
        // Another text each time, so that every list is new.
        find.Text->setText(i % 2 ? QStringLiteral("иванов") : QStringLiteral("ORDER"));
        const auto start = Clock::now();
        pressEnter(find.Text);
        findMs.push_back(msSince(start));
    }
    for (const QString &text : {QStringLiteral("иванов"), QStringLiteral("ORDER")}) {
        find.Text->setText(text);
        pressEnter(find.Text);
        std::printf("\"%s\": %d matches\n", qPrintable(text), int(find.matches().size()));
    }

    // A match on the root and one on the deepest level, gone to in turn.
    find.Text->setText(QStringLiteral("иванов"));
    pressEnter(find.Text);
    int top = -1, deep = -1;
    for (int row = 0; row < find.matches().size(); ++row) {
        const size_t depth = find.matches()[row].level.size();
        if (depth == 0 && top < 0)
            top = row;
        if (depth == 40)
            deep = row;
    }
    if (top < 0 || deep < 0) {
        std::printf("no match on the root or 40 levels down\n");
        return 1;
    }
    std::vector<double> goMs;
    for (int i = 0; i < runs; ++i) {
        find.goTo(top);
        QApplication::processEvents();
        const auto start = Clock::now();
        find.goTo(deep);
        QApplication::processEvents();
        goMs.push_back(msSince(start));
    }
    std::printf("went to %s\n", qPrintable(find.matches()[deep].caption));

    // The outline of the whole model: made when it opens, and looked over
    // again after every change (a drag begins and ends one), where only a
    // change of its rows rebuilds it.
    find.hide();
    auto start = Clock::now();
    Form1->Outline->open();
    QApplication::processEvents();
    const double opened = msSince(start);
    std::vector<double> lookMs;
    for (int i = 0; i < runs; ++i) {
        start = Clock::now();
        emit Form1->history().changed();
        QApplication::processEvents();
        lookMs.push_back(msSince(start));
    }
    std::printf("outline: %d rows, opened in %.2f ms, looked over after a change in %.2f ms\n",
        int(Form1->Outline->rows().size()), opened, median(lookMs));
    DestroyForms();
    std::printf("find: %.2f ms, go to: %.2f ms\n", median(findMs), median(goMs));
    return 0;
}
