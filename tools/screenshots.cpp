// Takes the README's screenshots: the editor's real windows on the display
// given by DISPLAY (an Xvfb server, see scripts/screenshots), walked through
// a copy of the sample model, each window grabbed from the screen.
//
//   screenshots SAMPLE.db OUTDIR

#include "app/Unit1.h"
#include "app/forms.h"
#include "dbdesign/Unit5.h"
#include "dbdesign/Unit6.h"
#include "widgets/handler.h"
#include "widgets/seams.h"
#include "widgets/stringgrid.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <stdexcept>

namespace {

[[noreturn]] void fail(const QString &what)
{
    throw std::runtime_error(what.toStdString());
}

// What the windows told the user; the walk stops at the first.
QStringList messages;

void stopOnMessage()
{
    if (!messages.isEmpty())
        fail(messages.join(QLatin1Char('\n')));
}

// Lets the windows paint and the X server show it.
void settle()
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 400) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QTest::qWait(20);
    }
}

void shoot(QWidget *window, const QString &file)
{
    window->raise();
    settle();
    stopOnMessage();
    const QRect r = window->frameGeometry();
    const QPixmap shot = window->screen()->grabWindow(0, r.x(), r.y(), r.width(), r.height());
    if (shot.isNull() || !shot.save(file))
        fail(QStringLiteral("could not write ") + file);
    std::printf("%s\n", qPrintable(file));
}

// A right click on the canvas of the main window; the menu it opens takes
// the item named.
void chooseFromMenu(int x, int y, const QString &item)
{
    platform::seams().popupMenu = [item](QMenu *menu, const QPoint &) {
        for (QAction *a : menu->actions())
            if (a->objectName() == item)
                return a->trigger();
        messages << QStringLiteral("no menu item ") + item;
    };
    QTest::mouseClick(Form1->MainImage, Qt::RightButton, {}, QPoint(x, y));
    settle();
    stopOnMessage();
}

void addField(const QString &name, const QString &type, const QString &length)
{
    Form5->Edit1->setText(name);
    Form5->ComboBox1->setCurrentText(type);
    Form5->Edit3->setText(length);
    Form5->Button1->click();
}

void pick(QListWidget *list, const QString &entry)
{
    const auto found = list->findItems(entry, Qt::MatchExactly);
    if (found.isEmpty())
        fail(QStringLiteral("no entry ") + entry);
    list->setCurrentItem(found.first());
}

void walk(const QString &sample, const QDir &out)
{
    // Load opens the file for writing: work on a copy.
    QTemporaryDir work;
    const QString model = work.filePath(QStringLiteral("sample.db"));
    if (!QFile::copy(sample, model))
        fail(QStringLiteral("could not copy ") + sample);
    qputenv("PROCMODELER_CANVAS_BMP", work.filePath(QStringLiteral("1.bmp")).toUtf8());
    platform::seams().openFile = [model](QWidget *, const QString &) { return model; };
    platform::seams().errorBox = [](const QString &text) { messages << text; };
    platform::seams().messageBox = [](const QString &text) { messages << text; };
    platform::seams().randomSeed = [] { return 7u; };

    CreateForms();
    // Large enough for the whole width of the sample's levels.
    Form1->resize(1106, 480);
    Form1->show();
    Form1->LoadButton->click();
    shoot(Form1, out.filePath(QStringLiteral("main-root.png")));

    // "Менеджер по продажам" (1п), decomposed.
    chooseFromMenu(235, 200, QStringLiteral("Decompose"));
    shoot(Form1, out.filePath(QStringLiteral("main-child.png")));

    // A table for "Карточка клиента" (1.1 of the level): two fields, one
    // with a key to the customers; not created, so the copy stays as it is.
    chooseFromMenu(655, 190, QStringLiteral("CreateTable"));
    addField(QStringLiteral("CustomerID"), QStringLiteral("int"), QStringLiteral("4"));
    addField(QStringLiteral("Phone"), QStringLiteral("varchar"), QStringLiteral("20"));
    Form5->StringGrid1->setCurrentCell(1, 0);
    pick(Form5->ListBox1, QStringLiteral("Customers"));
    pick(Form5->ListBox2, QStringLiteral("ID"));
    Form5->Button3->click();
    Form5->Edit2->setText(QStringLiteral("CustomerCards"));
    shoot(Form5, out.filePath(QStringLiteral("designer.png")));
    Form5->hide();

    Form1->Button10->click();
    shoot(Form6, out.filePath(QStringLiteral("conceptual.png")));
    DestroyForms();
}

} // namespace

int main(int argc, char **argv)
{
    platform::Application app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: screenshots SAMPLE.db OUTDIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[2]));
    try {
        if (!out.mkpath(QStringLiteral(".")))
            fail(QStringLiteral("could not make ") + out.path());
        walk(QString::fromLocal8Bit(argv[1]), out);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "screenshots: %s\n", e.what());
        return 1;
    }
    return 0;
}
