/*
 * Feeds oversized input to the BPMN reader, the clipboard paste, the drawing code and the find
 * window, and prints how long each takes. The reading cases need no forms and run first; the forms
 * are then created once, and the later cases share them. Refusals reach a counter through the
 * message box seam, and the paste case prints it. No time is compared with a limit, so a finished
 * run returns 0 however slow it was.
 */
#include "app/Unit1.h"
#include "app/findwindow.h"
#include "app/forms.h"
#include "bpmn/bpmnformat.h"
#include "bpmn/bpmnimport.h"
#include "bpmn/xmltree.h"
#include "core/error.h"
#include "draw/draw.h"
#include "edit/clip.h"
#include "timing.h"
#include "widgets/seams.h"
#include "windowapp.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>

#include <cstdio>

namespace {

// sendEvent delivers the press before it returns, so the event can live on the stack.
// processEvents then handles what the press posted, such as repaints, which puts that work inside
// the caller's measured time.
void pressEnter(QWidget *to)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(to, &press);
    QApplication::processEvents();
}

const QByteArray root = "<definitions xmlns=\"" + bpmn::ModelNs.toString().toUtf8() + "\"><process id=\"P\">";
const QByteArray end = "</process></definitions>";

} // namespace

// What a hostile file, clip or name costs the editor now: each case once,
// in milliseconds.
int main(int argc, char **argv)
{
    WindowApp app(argc, argv);

    // 200,000 distinct element names, then as many distinct attribute names.
    for (const char *what : {"element", "attribute"}) {
        // The element pass gives each empty element a new name, n0 to n199999. The attribute pass
        // repeats the element x with a new attribute each time, a0 to a199999. Building the text
        // stays outside the timing.
        QByteArray data = root;
        for (int i = 0; i < 200000; ++i)
            data += qstrcmp(what, "element") == 0 ? "<n" + QByteArray::number(i) + "/>"
                                                  : "<x a" + QByteArray::number(i) + "=\"\"/>";
        data += end;
        const auto start = Clock::now();
        const bpmn::XmlTree tree = bpmn::XmlTree::fromData(data, QStringLiteral("names.bpmn"));
        std::printf("200,000 distinct %s names (%lld bytes): read in %.0f ms\n", what, qint64(data.size()),
            msSince(start));
    }

    // A 20 MiB id on an element the import leaves out.
    {
        // 20 << 20 is 20,971,520 bytes. The message length printed below shows how much of the id
        // the report repeats.
        const QByteArray data = root + "<startEvent id=\"" + QByteArray(20 << 20, 'x') + "\"/>" + end;
        const auto start = Clock::now();
        const BpmnImport imported = ReadBpmnData(data, QStringLiteral("id.bpmn"));
        std::printf("a 20 MiB id: read in %.0f ms, its left-out message %lld characters\n", msSince(start),
            qint64(imported.leftOut.size()));
    }

    // A refusal is counted, not shown in a box that waits.
    int refusals = 0;
    platform::seams().messageBox = [&](const QString &) { ++refusals; };
    CreateForms();
    Form1->show();
    QApplication::processEvents();

    // A switch of 2^31 - 1 alternatives: the clip pasted, and the switch
    // painted.
    {
        const QByteArray clip = R"({"format":1,"elements":[{"slot":0,"kind":2,"id":"","upper":"","lower":"",)"
                                R"("x":100,"y":100,"width":100,"length":50,"switch":2147483647}],"arches":[]})";
        auto *data = new QMimeData;
        data->setData(ClipMimeType(), clip);
        // The clipboard takes ownership of the mime data, so it is not deleted here.
        QGuiApplication::clipboard()->setMimeData(data);
        auto start = Clock::now();
        Form1->PasteKey->trigger();
        QApplication::processEvents();
        std::printf("a clip of a 2^31-1 alternative switch: %d refusal in %.0f ms\n", refusals, msSince(start));
        // A body built here, not the pasted one, lets DrawElement be timed even when the paste was
        // refused.
        body e;
        e.Kind = Switch;
        e.X = 100;
        e.Y = 100;
        e.Width = 100;
        e.Length = 50;
        e.SwitchNum = 2147483647;
        start = Clock::now();
        DrawElement(Form1->canvas(), e, Normal);
        std::printf("a switch of 2^31-1 alternatives: painted in %.0f ms\n", msSince(start));
    }

    // A 10 MB name found, listed, and the list's window resized.
    {
        Form1->RootLevel->ElementSlots[0].Element = std::make_unique<body>();
        body &e = *Form1->RootLevel->ElementSlots[0].Element;
        Form1->RootLevel->ElementSlots[0].Used = 1;
        e.Kind = Process;
        e.ID = QStringLiteral("1");
        // 10,000,000 / 7 rounds down to 1,428,571 copies of a seven-character text, 9,999,997
        // characters in all.
        e.UpperName = QStringLiteral("Иванов ").repeated(10 * 1000 * 1000 / 7);
        e.X = e.Y = 100;
        e.Width = 80;
        e.Length = 150;
        FindWindow &find = *Form1->Finder;
        find.open();
        QApplication::processEvents();
        find.Text->setText(QStringLiteral("иванов"));
        auto start = Clock::now();
        pressEnter(find.Text);
        std::printf("a 10 MB name: found (%d matches) in %.0f ms\n", int(find.matches().size()), msSince(start));
        start = Clock::now();
        // The sizes run from 400 by 300 to 600 by 380. Events are handled after each resize, so
        // each size costs its own layout.
        for (int i = 0; i < 5; ++i) {
            find.resize(400 + 50 * i, 300 + 20 * i);
            QApplication::processEvents();
        }
        std::printf("a 10 MB name: 5 resizes of the find window in %.0f ms\n", msSince(start));
    }
    return 0;
}
