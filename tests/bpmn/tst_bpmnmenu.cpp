// "Экспорт BPMN…" and "Импорт BPMN…" in the menu of an empty spot, driven
// through the real main window and its dialog seams.
#include "../edit/editfixture.h"
#include "../storage/modeltext.h"
#include "../storage/storagefixture.h"

#include "app/forms.h"
#include "bpmn/bpmnexport.h"
#include "bpmn/bpmnformat.h"
#include "bpmn/bpmnimport.h"
#include "widgets/seams.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QtTest>

// Each test lays out its answers first, the menu item and the file names, and then makes one right
// click, which carries the whole command through menu, dialogs and file work before it returns.
// The outcome is read from the messages gathered by the fixture, the files in the folder and the
// level on show. The clicks land at 800, 800, clear of the elements the tests place, so that the
// menu of an empty spot opens.
class TestBpmnMenu : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // A new folder for every test keeps names such as in.db free; assigning it deletes the
        // folder of the test before.
        m_dir = std::make_unique<QTemporaryDir>();
        f.setUp();
        // The answer is read when the dialog is asked for, not when this is set, so a test may
        // choose its file after init().
        platform::seams().openFile = [this](QWidget *, const QString &) { return m_openChoice; };
    }
    // Qt Test runs this after a failed test as well, so the next one starts with a fresh window.
    void cleanup() { f.tearDown(); }

    void bothItemsAreInTheMenu()
    {
        QStringList items;
        for (const QAction *a : Form1->PopupCanvas->actions())
            items << a->text();
        QVERIFY(items.contains(QStringLiteral("Экспорт BPMN…")));
        QVERIFY(items.contains(QStringLiteral("Импорт BPMN…")));
    }

    void exportWritesTheWholeModel()
    {
        f.make(Process, 100, 100);
        f.make(Object, 400, 100);
        const QString chosen = m_dir->filePath(QStringLiteral("model"));
        f.saveChoices = {chosen};
        f.menuChoices = {QStringLiteral("ExportBpmn")};
        f.rightClick(800, 800);
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
        // A name without a suffix gets ".bpmn".
        const BpmnImport back = ReadBpmnFile(chosen + QStringLiteral(".bpmn"));
        // Kinds are listed in slot order: the process made first gives 1, the object 0.
        QStringList kinds;
        for (const ElementSlot &slot : back.root->ElementSlots)
            if (slot.Used)
                kinds << QString::number(slot.Element->Kind);
        QCOMPARE(kinds, (QStringList{"1", "0"}));
    }

    // The new file is made, then opened as "Load" opens one; what was left
    // out is told once.
    void importMakesAFileAndOpensIt()
    {
        const QString bpmn = m_dir->filePath(QStringLiteral("in.bpmn"));
        QFile out(bpmn);
        QVERIFY(out.open(QIODevice::WriteOnly));
        // The start event has no counterpart in the model. The named flow between the tasks turns
        // into an object with an arch on either side, so two tasks and one flow make three
        // elements and two arches.
        out.write("<bpmn:definitions xmlns:bpmn=\"" + bpmn::ModelNs.toString().toUtf8() + "\" id=\"D\">\n"
            "<bpmn:process id=\"P\"><bpmn:startEvent id=\"S\"/><bpmn:task id=\"T\" name=\"Принять\"/><bpmn:task id=\"U\"/>\n"
            "<bpmn:sequenceFlow id=\"F\" name=\"Заказ\" sourceRef=\"T\" targetRef=\"U\"/></bpmn:process></bpmn:definitions>");
        // Closing writes out what QFile still buffers; the import opens the file by name and would
        // otherwise find it short.
        out.close();
        m_openChoice = bpmn;
        const QString db = m_dir->filePath(QStringLiteral("in"));
        f.saveChoices = {db};
        f.menuChoices = {QStringLiteral("ImportBpmn")};
        f.rightClick(800, 800);
        // Comparing the whole list also proves that the message came just once.
        QCOMPARE(f.messages,
            QStringList{QStringLiteral("The BPMN file %1 holds what the model has no place for; it was left out: "
                                       "startEvent (S).")
                            .arg(bpmn)});
        QCOMPARE(RowsOf(db + QStringLiteral(".db"), QStringLiteral("Objects")).size(), 3);
        int used = 0;
        for (const ElementSlot &slot : f.level().ElementSlots)
            used += slot.Used;
        QCOMPARE(used, 3);
        QCOMPARE(f.usedArches(), 2);
        QVERIFY(Form1->windowTitle().contains(QStringLiteral("in.db")));
    }

    void importNeverWritesOverAFile()
    {
        const QString bpmn = m_dir->filePath(QStringLiteral("in.bpmn"));
        const auto root = ModelFromText(QStringLiteral("P O | 1>0"));
        ExportBpmnFile(*root, bpmn);
        // The file in the way holds three objects, unlike both the BPMN file and the model on
        // show, so a mix-up with either would change what is compared below.
        const QString db = SavedModelFile(m_dir->filePath(QStringLiteral("taken.db")), QStringLiteral("O O O"));
        // Taken before the command, as the measure for the file being untouched afterwards.
        const QStringList before = ModelRowsOf(db);
        f.make(Process, 100, 100);
        m_openChoice = bpmn;
        f.saveChoices = {db};
        f.menuChoices = {QStringLiteral("ImportBpmn")};
        f.rightClick(800, 800);
        QCOMPARE(f.messages.size(), 1);
        QVERIFY2(f.messages.first().contains(QLatin1String("never writes over one")), qPrintable(f.messages.first()));
        QCOMPARE(ModelRowsOf(db), before);
        QCOMPARE(f.level().ElementSlots[0].Element->Kind, Process); // the model shown stays
    }

private:
    EditFixture f;
    // Held by pointer because a QTemporaryDir cannot be reassigned, and init() needs a new one
    // each time.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_openChoice;
};

// The real main window needs a QApplication, which this macro creates.
QTEST_MAIN(TestBpmnMenu)
#include "tst_bpmnmenu.moc"
