// BPMN files as other tools write them: what of them the model takes, and
// the one message that lists the rest; what the model cannot hold is
// refused with the element named, and nothing is written.
#include "../storage/storagefixture.h"

#include "bpmn/bpmnformat.h"
#include "bpmn/bpmnimport.h"
#include "core/error.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Declared before the raw strings below, which the meta-object compiler
// does not read.
class TestBpmnForeign : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the one of the same name plus _data, and runs it once for each row
    // added there.
    void foreignFiles_data();
    void foreignFiles();
    void overCapacity_data();
    void overCapacity();
    void notAProcess();
};

namespace {

// Wraps the body in a definitions element that binds the four prefixes used by the rows. The body
// is joined on after arg() has run, so a percent sign in it is not taken for a place marker.
QByteArray document(const QString &body)
{
    return (QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<bpmn:definitions xmlns:bpmn="%1" xmlns:bpmndi="%2" xmlns:dc="%3" xmlns:di="%4" id="Definitions_1" targetNamespace="http://bpmn.io/schema/bpmn">
)").arg(bpmn::ModelNs, bpmn::DiNs, bpmn::DcNs, bpmn::DdiNs) + body + QStringLiteral("\n</bpmn:definitions>\n"))
        .toUtf8();
}

// One drawn box for the element of that ID. The extra attributes land directly behind
// bpmnElement="…", so they must begin with a space, as in " isHorizontal=\"true\"".
QString shape(const QString &element, int x, int y, int w, int h, const QString &extra = {})
{
    return QStringLiteral(R"(<bpmndi:BPMNShape id="%1_di" bpmnElement="%1"%6><dc:Bounds x="%2" y="%3" width="%4" height="%5"/></bpmndi:BPMNShape>)")
        .arg(element)
        .arg(x)
        .arg(y)
        .arg(w)
        .arg(h)
        .arg(extra);
}

// Needed beside the ID because kinds are numbered apart: a process and an object on one level can
// both be 1, and P1>O1 tells them apart. Whatever is neither Process nor Object counts as a
// switch.
QString kindLetter(ElementKind kind)
{
    return kind == Process ? QStringLiteral("P") : kind == Object ? QStringLiteral("O") : QStringLiteral("S");
}

// The document as a file, as another tool leaves it.
bool written(const QString &path, const QByteArray &data)
{
    QFile out(path);
    // A short write counts as a failure. The file is closed when out goes out of scope, so the
    // import that follows sees all of it.
    return out.open(QIODevice::WriteOnly) && out.write(data) == data.size();
}

// Every level depth-first: its elements in slot order with kind, ID, names,
// box and switch, then its arches by their ends' IDs with the shifts.
void describe(const list &level, QStringList &out)
{
    // The root level has an empty ID and gives "level ''"; the level below process 1 gives "level
    // '1'".
    out << QStringLiteral("level '%1'").arg(level.LevelID);
    for (const ElementSlot &slot : level.ElementSlots) {
        // Slots may be free; a free one is skipped before its element is touched.
        if (!slot.Used)
            continue;
        const body &e = *slot.Element;
        QString line = QStringLiteral("%1 %2 '%3' '%4' %5,%6 %7x%8")
                           .arg(kindLetter(e.Kind), e.ID, e.UpperName, e.LowerName)
                           .arg(e.X)
                           .arg(e.Y)
                           .arg(e.Length)
                           .arg(e.Width);
        // Only a switch carries this number. In the rows below it is 2 for a gateway without a
        // direction and -2 for a converging one.
        if (e.Kind == Switch)
            line += QStringLiteral(" %1").arg(e.SwitchNum);
        out << line;
    }
    for (const Arch &a : level.ArchSlots) {
        if (!a.Used)
            continue;
        QString line = kindLetter(a.First->Kind) + a.First->ID + QLatin1Char('>') + kindLetter(a.Second->Kind)
            + a.Second->ID;
        // Shifts are written when at least one of the four is not zero, so a line such as P1>O1
        // also asserts that all four are zero, while "O1>S1s 0,0 -10,0" has a shift at its second
        // end.
        if (a.FirstShiftX || a.FirstShiftY || a.SecondShiftX || a.SecondShiftY)
            line += QStringLiteral(" %1,%2 %3,%4").arg(a.FirstShiftX).arg(a.FirstShiftY).arg(a.SecondShiftX).arg(a.SecondShiftY);
        out << line;
    }
    // A second pass, so that a level's own lines stay together and the child levels follow in slot
    // order. Child is followed only where Decomposed is 1.
    for (const ElementSlot &slot : level.ElementSlots)
        if (slot.Used && slot.Element->Decomposed == 1)
            describe(*slot.Element->Child, out);
}

} // namespace

// Each row holds the body of a document, the lines describe() must give for it, and the list part
// of the message. An empty list means that there must be no message at all.
void TestBpmnForeign::foreignFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("model");
    QTest::addColumn<QString>("leftOut");

    // The lane's name becomes the first name of its task and the task's own name the second, so
    // the lanes are not listed as left out; the pool is. The model puts an object between two
    // processes, so the flow becomes object 1 with the flow's name and two arches. Its 80x40 box
    // is centred on the middle of the drawn edge: (300,120) to (400,240) gives (350,180), less
    // half the box 310,160.
    QTest::newRow("a pool with lanes, a direct task-to-task flow")
        << QStringLiteral(R"(
<bpmn:collaboration id="Collab_1"><bpmn:participant id="Pool_1" name="Фирма" processRef="Process_1"/></bpmn:collaboration>
<bpmn:process id="Process_1" isExecutable="false">
  <bpmn:laneSet id="LaneSet_1">
    <bpmn:lane id="Lane_1" name="Менеджер"><bpmn:flowNodeRef>Task_1</bpmn:flowNodeRef></bpmn:lane>
    <bpmn:lane id="Lane_2" name="Кладовщик"><bpmn:flowNodeRef>Task_2</bpmn:flowNodeRef></bpmn:lane>
  </bpmn:laneSet>
  <bpmn:task id="Task_1" name="Принять заказ"><bpmn:outgoing>Flow_1</bpmn:outgoing></bpmn:task>
  <bpmn:userTask id="Task_2" name="Собрать"><bpmn:incoming>Flow_1</bpmn:incoming></bpmn:userTask>
  <bpmn:sequenceFlow id="Flow_1" name="Заказ" sourceRef="Task_1" targetRef="Task_2"/>
</bpmn:process>
<bpmndi:BPMNDiagram id="Diagram_1"><bpmndi:BPMNPlane id="Plane_1" bpmnElement="Collab_1">
  )") + shape("Pool_1", 100, 50, 600, 250, QStringLiteral(" isHorizontal=\"true\""))
            + shape("Lane_1", 130, 50, 570, 125, QStringLiteral(" isHorizontal=\"true\""))
            + shape("Task_1", 200, 80, 100, 80) + shape("Task_2", 400, 200, 100, 80) + QStringLiteral(R"(
  <bpmndi:BPMNEdge id="Flow_1_di" bpmnElement="Flow_1"><di:waypoint x="300" y="120"/><di:waypoint x="400" y="240"/></bpmndi:BPMNEdge>
</bpmndi:BPMNPlane></bpmndi:BPMNDiagram>)")
        << QStringList{"level ''", "P 1 'Менеджер' 'Принять заказ' 200,80 100x80",
               "P 2 'Кладовщик' 'Собрать' 400,200 100x80", "O 1 'Заказ' '' 310,160 80x40", "P1>O1", "O1>P2"}
        << "participant (pool) (Pool_1 \"Фирма\")";

    // Associations give the arches: the sub-process's input makes O1>P1 on the root level, the
    // inner task's output makes P1.1>O1.1 one level down. The input names a property of the
    // sub-process as its target, yet the arch ends at the sub-process itself. The references stand
    // before their data objects, so nothing may depend on that order. Inner boxes come from the
    // second plane, and the inner IDs start with the parent's.
    QTest::newRow("a sub-process with its own plane, data in and out")
        << QStringLiteral(R"(
<bpmn:process id="Process_1" isExecutable="true">
  <bpmn:dataObjectReference id="Ref_Order" name="Заказ" dataObjectRef="Data_Order"/>
  <bpmn:dataObject id="Data_Order"/>
  <bpmn:subProcess id="Sub_1" name="Оформить">
    <bpmn:property id="Property_1" name="__targetRef_placeholder"/>
    <bpmn:dataInputAssociation id="In_1"><bpmn:sourceRef>Ref_Order</bpmn:sourceRef><bpmn:targetRef>Property_1</bpmn:targetRef></bpmn:dataInputAssociation>
    <bpmn:serviceTask id="Task_A" name="Проверить">
      <bpmn:dataOutputAssociation id="Out_1"><bpmn:targetRef>Ref_Bill</bpmn:targetRef></bpmn:dataOutputAssociation>
    </bpmn:serviceTask>
    <bpmn:dataObjectReference id="Ref_Bill" name="Счёт" dataObjectRef="Data_Bill"/>
    <bpmn:dataObject id="Data_Bill"/>
  </bpmn:subProcess>
</bpmn:process>
<bpmndi:BPMNDiagram id="Diagram_1"><bpmndi:BPMNPlane id="Plane_1" bpmnElement="Process_1">
  )") + shape("Ref_Order", 60, 100, 36, 50) + shape("Sub_1", 150, 100, 100, 80, QStringLiteral(" isExpanded=\"false\""))
            + QStringLiteral(R"(
</bpmndi:BPMNPlane></bpmndi:BPMNDiagram>
<bpmndi:BPMNDiagram id="Diagram_2"><bpmndi:BPMNPlane id="Plane_2" bpmnElement="Sub_1">
  )") + shape("Task_A", 300, 200, 100, 80) + shape("Ref_Bill", 500, 210, 36, 50)
            + QStringLiteral("</bpmndi:BPMNPlane></bpmndi:BPMNDiagram>")
        << QStringList{"level ''", "O 1 'Заказ' '' 60,100 36x50", "P 1 '' 'Оформить' 150,100 100x80", "O1>P1",
               "level '1'", "P 1.1 '' 'Проверить' 300,200 100x80", "O 1.1 'Счёт' '' 500,210 36x50", "P1.1>O1.1"}
        << QString();

    // Only the outer box has a shape. The three inner elements get default sizes and stand in
    // document order from 20,20 with gaps of 40: 20+150+40 is 210, and 210+150+40 is 400. The
    // gateway there is 50x100, unlike drawn gateways, which keep the size of their shape.
    QTest::newRow("a sub-process drawn nowhere: laid out in a row")
        << QStringLiteral(R"(
<bpmn:process id="Process_1">
  <bpmn:subProcess id="Sub_1" name="Собрать">
    <bpmn:task id="Task_A" name="Взять"/>
    <bpmn:task id="Task_B" name="Упаковать"/>
    <bpmn:exclusiveGateway id="Gw_1"/>
  </bpmn:subProcess>
</bpmn:process>
<bpmndi:BPMNDiagram id="Diagram_1"><bpmndi:BPMNPlane id="Plane_1" bpmnElement="Process_1">
  )") + shape("Sub_1", 150, 100, 100, 80) + QStringLiteral("</bpmndi:BPMNPlane></bpmndi:BPMNDiagram>")
        << QStringList{"level ''", "P 1 '' 'Собрать' 150,100 100x80", "level '1'", "P 1.1 '' 'Взять' 20,20 150x80",
               "P 1.2 '' 'Упаковать' 210,20 150x80", "S 1.1s '' '' 400,20 50x100 2"}
        << QString();

    // Each of the six flows has an end at an event or the parallel gateway, so once those are gone
    // none can be kept, and the three tasks stand without arches. The message groups by kind with
    // a count, adds a name where there is one, and names at most five IDs in this list before "…".
    // Flows come last, even after the annotation that follows them in the document. The event
    // definitions are not listed apart from their events.
    QTest::newRow("events, a parallel gateway, a boundary event, a message flow")
        << QStringLiteral(R"(
<bpmn:collaboration id="Collab_1">
  <bpmn:participant id="Pool_1" processRef="Process_1"/>
  <bpmn:participant id="Customer" name="Клиент"/>
  <bpmn:messageFlow id="Msg_1" sourceRef="Customer" targetRef="Start_1"/>
</bpmn:collaboration>
<bpmn:process id="Process_1">
  <bpmn:startEvent id="Start_1" name="Заказ пришёл"><bpmn:messageEventDefinition id="MED_1"/></bpmn:startEvent>
  <bpmn:task id="Task_1" name="Принять"/>
  <bpmn:parallelGateway id="Fork_1"/>
  <bpmn:task id="Task_2" name="Собрать"/>
  <bpmn:task id="Task_3" name="Выставить счёт"/>
  <bpmn:boundaryEvent id="Timer_1" attachedToRef="Task_2"><bpmn:timerEventDefinition id="TED_1"/></bpmn:boundaryEvent>
  <bpmn:endEvent id="End_1"/>
  <bpmn:sequenceFlow id="Flow_1" sourceRef="Start_1" targetRef="Task_1"/>
  <bpmn:sequenceFlow id="Flow_2" sourceRef="Task_1" targetRef="Fork_1"/>
  <bpmn:sequenceFlow id="Flow_3" sourceRef="Fork_1" targetRef="Task_2"/>
  <bpmn:sequenceFlow id="Flow_4" sourceRef="Fork_1" targetRef="Task_3"/>
  <bpmn:sequenceFlow id="Flow_5" sourceRef="Task_2" targetRef="End_1"/>
  <bpmn:sequenceFlow id="Flow_6" sourceRef="Task_3" targetRef="End_1"/>
  <bpmn:textAnnotation id="Note_1"><bpmn:text>Срочно</bpmn:text></bpmn:textAnnotation>
</bpmn:process>)")
        << QStringList{"level ''", "P 1 '' 'Принять' 20,20 150x80", "P 2 '' 'Собрать' 210,20 150x80",
               "P 3 '' 'Выставить счёт' 400,20 150x80"}
        << "participant (pool) ×2 (Pool_1, Customer \"Клиент\"); messageFlow (Msg_1); startEvent (Start_1 \"Заказ "
           "пришёл\"); parallelGateway (Fork_1); boundaryEvent (Timer_1); endEvent (End_1); textAnnotation (Note_1); "
           "sequenceFlow ×6 (Flow_1, Flow_2, Flow_3, Flow_4, Flow_5, …)";

    // Five flows become five objects, numbered in flow order and placed after the tasks and
    // gateways in the slots. No edge is drawn, so an object stands halfway between the facing
    // sides: Split ends at x 250 and Task_2 starts at 350, their middles are at y 140 and 40,
    // which gives the centre (300,90) and the corner 260,70. Arches enter a switch shifted by -10
    // in x and leave it by 10; in y the upper branch has -10, the lower 10, the lone one 0.
    QTest::newRow("an exclusive split and join")
        << QStringLiteral(R"(
<bpmn:process id="Process_1">
  <bpmn:task id="Task_1" name="Проверить"/>
  <bpmn:exclusiveGateway id="Split"/>
  <bpmn:task id="Task_2" name="Отгрузить"/>
  <bpmn:task id="Task_3" name="Отказать"/>
  <bpmn:exclusiveGateway id="Join" gatewayDirection="Converging"/>
  <bpmn:sequenceFlow id="F1" sourceRef="Task_1" targetRef="Split"/>
  <bpmn:sequenceFlow id="F2" name="да" sourceRef="Split" targetRef="Task_2"/>
  <bpmn:sequenceFlow id="F3" name="нет" sourceRef="Split" targetRef="Task_3"/>
  <bpmn:sequenceFlow id="F4" sourceRef="Task_2" targetRef="Join"/>
  <bpmn:sequenceFlow id="F5" sourceRef="Task_3" targetRef="Join"/>
</bpmn:process>
<bpmndi:BPMNDiagram id="Diagram_1"><bpmndi:BPMNPlane id="Plane_1" bpmnElement="Process_1">
  )") + shape("Task_1", 0, 100, 100, 80) + shape("Split", 200, 115, 50, 50, QStringLiteral(" isMarkerVisible=\"true\""))
            + shape("Task_2", 350, 0, 100, 80) + shape("Task_3", 350, 200, 100, 80) + shape("Join", 550, 115, 50, 50)
            + QStringLiteral("</bpmndi:BPMNPlane></bpmndi:BPMNDiagram>")
        << QStringList{"level ''", "P 1 '' 'Проверить' 0,100 100x80", "S 1s '' '' 200,115 50x50 2",
               "P 2 '' 'Отгрузить' 350,0 100x80", "P 3 '' 'Отказать' 350,200 100x80", "S 2s '' '' 550,115 50x50 -2",
               "O 1 '' '' 110,120 80x40", "O 2 'да' '' 260,70 80x40", "O 3 'нет' '' 260,170 80x40",
               "O 4 '' '' 460,70 80x40", "O 5 '' '' 460,170 80x40", "P1>O1", "O1>S1s 0,0 -10,0",
               "S1s>O2 10,-10 0,0", "O2>P2", "S1s>O3 10,10 0,0", "O3>P3", "P2>O4", "O4>S2s 0,0 -10,-10", "P3>O5",
               "O5>S2s 0,0 -10,10"}
        << QString();
}

// Checks the reading in memory line by line first, then sends the same document through real
// files.
void TestBpmnForeign::foreignFiles()
{
    QFETCH(QString, file);
    QFETCH(QStringList, model);
    QFETCH(QString, leftOut);
    // The second argument is only the name that messages give the document; no such file is opened
    // here.
    const BpmnImport imported = ReadBpmnData(document(file), QStringLiteral("f.bpmn"));
    QStringList described;
    describe(*imported.root, described);
    QCOMPARE(described, model);
    // The rows hold just the list; the sentence around it is added here, and only when something
    // was left out.
    QCOMPARE(imported.leftOut,
        leftOut.isEmpty() ? QString()
                          : QStringLiteral("The BPMN file f.bpmn holds what the model has no place for; it was left "
                                           "out: %1.")
                                .arg(leftOut));

    // And it is a model a save takes and a load gives back.
    QTemporaryDir dir;
    const QString bpmn = dir.filePath(QStringLiteral("f.bpmn")), db = dir.filePath(QStringLiteral("f.db"));
    QVERIFY(written(bpmn, document(file)));
    // Unlike the call above, this one goes from file to file, so limits that only a save applies
    // are met too.
    ImportBpmnFile(bpmn, db);
    QStringList loaded;
    // The opened model is a temporary that lives until the end of this statement, long enough for
    // describe() to walk it.
    describe(*OpenModel(db).model.RootLevel, loaded);
    // Only the number of lines is compared. A lost element, arch or level changes it; another
    // order of slots or a moved box does not.
    QCOMPARE(loaded.size(), model.size());
}

// Each row goes past one limit of the model and expects the message to name the element at which
// it was passed, or the limit itself.
void TestBpmnForeign::overCapacity_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message");

    QString tasks;
    // One task more than a level holds, so T257 is the first without a slot. They stand inside a
    // sub-process so that the message has to name a level other than the root.
    for (int i = 1; i <= MaxElements + 1; ++i)
        tasks += QStringLiteral("<bpmn:task id=\"T%1\"/>").arg(i);
    QTest::newRow("257 tasks on a level")
        << QStringLiteral("<bpmn:process id=\"P\"><bpmn:subProcess id=\"Sub\">%1</bpmn:subProcess></bpmn:process>")
               .arg(tasks)
        << "the level of process 1 holds more than 256 elements; the task \"T257\" does not fit.";

    QString flows = QStringLiteral("<bpmn:task id=\"A\"/><bpmn:task id=\"B\"/>");
    // Each flow between two tasks costs one object and two arches. After 128 flows the level has
    // 256 arches and is full, so F129 is refused, while the elements, 2 tasks and 128 objects, are
    // still far below their own limit of 256.
    for (int i = 1; i <= 129; ++i)
        flows += QStringLiteral("<bpmn:sequenceFlow id=\"F%1\" sourceRef=\"A\" targetRef=\"B\"/>").arg(i);
    QTest::newRow("257 arches on a level") << QStringLiteral("<bpmn:process id=\"P\">%1</bpmn:process>").arg(flows)
                                          << "the root level holds more than 256 arches; the sequenceFlow \"F129\" "
                                             "does not fit.";

    // The letter takes two bytes in UTF-8, so the 256 in the message shows that characters are
    // counted, not bytes. The message quotes the first 40 of them only.
    QTest::newRow("a name of 256 characters")
        << QStringLiteral("<bpmn:process id=\"P\"><bpmn:task id=\"T\" name=\"%1\"/></bpmn:process>").arg(QString(256, u'я'))
        << "the name of the task \"T\" (" + QString(40, u'я') + ") has 256 characters; the model holds at most 255.";

    // The lane's name is stored with the task, so the limit applies to it as well, and the message
    // names the task that would carry it and not the lane.
    QTest::newRow("a lane name of 256 characters")
        << QStringLiteral("<bpmn:process id=\"P\"><bpmn:laneSet id=\"S\"><bpmn:lane id=\"L\" name=\"%1\"><bpmn:flowNodeRef>T</bpmn:flowNodeRef></bpmn:lane></bpmn:laneSet><bpmn:task id=\"T\"/></bpmn:process>")
               .arg(QString(256, u'x'))
        << "the person responsible (its lane) of the task \"T\" has 256 characters; the model holds at most 255.";

    QString deep = QStringLiteral("<bpmn:task id=\"T\"/>");
    // Wraps from the inside out: S0 holds the task and S24 is outermost. Each level adds ".1" to
    // the ID, so the task would be 26 ones joined by 25 dots, 51 characters. In XML that is only
    // 28 elements deep, below the 64 levels the reader accepts, so the refusal comes from the ID
    // and not from the nesting.
    for (int i = 0; i < 25; ++i)
        deep = QStringLiteral("<bpmn:subProcess id=\"S%1\">%2</bpmn:subProcess>").arg(i).arg(deep);
    QTest::newRow("a tree deeper than a stored ID names")
        << QStringLiteral("<bpmn:process id=\"P\">%1</bpmn:process>").arg(deep)
        << "a stored ID";
}

// The limits are checked through the import into a file, because the second half of the promise is
// about what is left in the folder.
void TestBpmnForeign::overCapacity()
{
    QFETCH(QString, file);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString bpmn = dir.filePath(QStringLiteral("f.bpmn")), db = dir.filePath(QStringLiteral("f.db"));
    QVERIFY(written(bpmn, document(file)));
    const QString error = ErrorOf([&] { ImportBpmnFile(bpmn, db); });
    // The start is checked apart from the reason, so that every refusal names the file in the same
    // way and the rows need to give only the part that differs.
    QVERIFY2(error.startsWith(QStringLiteral("The BPMN file %1 was not imported: ").arg(bpmn)), qPrintable(error));
    QVERIFY2(error.contains(message), qPrintable(error));
    // Nothing half-imported: no file, nothing beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{"f.bpmn"});
}

// Two documents that are well-formed XML and still no model: one with a foreign root element, one
// with the right root and nothing in it. The first message gives both the name and the namespace
// of the root, as either may be what is wrong.
void TestBpmnForeign::notAProcess()
{
    QCOMPARE(ErrorOf([] { ReadBpmnData("<svg xmlns=\"http://www.w3.org/2000/svg\"/>", QStringLiteral("f")); }),
        QStringLiteral("The BPMN file f was not imported: it is no BPMN 2.0 file: its root element is <svg> in "
                       "\"http://www.w3.org/2000/svg\"."));
    // An empty body leaves just the definitions element, so this gets past the check of the root.
    QCOMPARE(ErrorOf([] { ReadBpmnData(document(QString()), QStringLiteral("f")); }),
        QStringLiteral("The BPMN file f was not imported: it holds no process."));
}

QTEST_GUILESS_MAIN(TestBpmnForeign)
#include "tst_bpmnforeign.moc"
