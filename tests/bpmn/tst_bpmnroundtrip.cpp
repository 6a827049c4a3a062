// A model written as BPMN and read back gives the same rows; the BPMN shows
// it as BPMN tools read it.
#include "../../bench/generatedmodel.h"
#include "../storage/modeltext.h"
#include "../storage/storagefixture.h"

#include "bpmn/bpmnexport.h"
#include "bpmn/bpmnformat.h"
#include "bpmn/bpmnimport.h"
#include "bpmn/xmltree.h"
#include "core/error.h"
#include "model/geometry.h"
#include "storage/modelfile.h"
#include "storage/modelfilewrite.h"
#include "storage/modelrows.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace bpmn;

namespace {

// The elements of a document with this name in the BPMN namespace.
QList<const XmlElement *> all(const XmlTree &tree, QAnyStringView ns, QAnyStringView name)
{
    QList<const XmlElement *> found;
    for (int i = 0; i < tree.size(); ++i)
        if (tree.at(i).is(ns, name))
            found << &tree.at(i);
    return found;
}

const XmlElement *byId(const XmlTree &tree, const QString &id)
{
    for (int i = 0; i < tree.size(); ++i)
        if (tree.at(i).attribute(u"id") == id)
            return &tree.at(i);
    return nullptr;
}

QStringList childTexts(const XmlTree &tree, const XmlElement &e, QAnyStringView name)
{
    QStringList texts;
    for (int c : e.children)
        if (tree.at(c).is(ModelNs, name))
            texts << tree.at(c).text;
    return texts;
}

} // namespace

class TestBpmnRoundTrip : public QObject
{
    Q_OBJECT

private slots:
    void sameRows_data();
    void sameRows();
    void sampleThroughFiles();
    void exportShowsTheModel();
    void textsXmlCannotCarry();
    void importNeverWritesOver();

private:
    QTemporaryDir m_dir;
    int m_n = 0;
    QString path(const QString &suffix) { return m_dir.filePath(QStringLiteral("f%1%2").arg(++m_n).arg(suffix)); }
    void comesBackTheSame(const QString &source, OpenMode mode);
};

void TestBpmnRoundTrip::sameRows_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QStringList>("tables");
    QTest::newRow("empty model") << "" << QStringList{};
    QTest::newRow("kinds numbered apart, free slots") << "P O _ S3 P S-2 O _ O" << QStringList{};
    QTest::newRow("three levels") << "P(O P(O S2 P | 0>2 2>0) S-3 | 0>2) O P | 1>0 1>2" << QStringList{};
    QTest::newRow("an empty child level") << "P() O | 1>0" << QStringList{};
    QTest::newRow("a child of switches only") << "P(S2 S-2)" << QStringList{};
    QTest::newRow("arches every way, out of slot order") << "O P S2 O P | 3>4 0>1 2>3 1>3 0>2 4>0" << QStringList{};
    QTest::newRow("tables and keys") << "O[Staff:ID:Dept>Depts.ID,Depts.Code] O[Depts:ID:Code] P | 0>2 2>1"
                                     << QStringList{"Create Table [Staff]([ID] int,[Dept] int)",
                                            "Create Table [Depts]([ID] int,[Code] int)"};
    QTest::newRow("a full level") << QString(QStringLiteral("P ").repeated(MaxElements)) << QStringList{};
}

// Each shape of model through a BPMN file and back.
void TestBpmnRoundTrip::sameRows()
{
    QFETCH(QString, model);
    QFETCH(QStringList, tables);
    comesBackTheSame(SavedModelFile(path(QStringLiteral(".db")), model, tables), OpenMode::ReadWrite);
}

// The sample and a generated model of three levels, through the files the
// command line writes: every row comes back in its place.
void TestBpmnRoundTrip::sampleThroughFiles()
{
    const QString generated = path(QStringLiteral(".db"));
    {
        GeneratedModelShape shape;
        shape.Levels = 3;
        shape.ElementsPerLevel = 200;
        shape.DesignedTables = 20;
        const auto root = GenerateModel(shape);
        CreateModelFileFor(generated, {root.get()});
        SaveModel(generated, *root);
    }
    for (const QString &source : {QStringLiteral(SAMPLE_DB), generated}) {
        comesBackTheSame(source, OpenMode::ReadOnly);
        if (QTest::currentTestFailed())
            return;
    }
    // The sample's file is a save of its loaded model: the rows are its own.
    const QString bpmn = path(QStringLiteral(".bpmn"));
    ExportBpmnFile(*OpenModel(QStringLiteral(SAMPLE_DB), OpenMode::ReadOnly).model.RootLevel, bpmn);
    const QString imported = path(QStringLiteral(".db"));
    ImportBpmnFile(bpmn, imported);
    QCOMPARE(ModelRowsOf(imported), ModelRowsOf(QStringLiteral(SAMPLE_DB)));
}

// Load, export, import into a new file: the rows of a save of the loaded
// model, and a load of the new file gives the same model.
void TestBpmnRoundTrip::comesBackTheSame(const QString &source, OpenMode mode)
{
    const OpenedModel loaded = OpenModel(source, mode);
    const QString canonical = path(QStringLiteral(".db"));
    WriteModelFile(canonical, CollectModelRows(*loaded.model.RootLevel));
    const QString bpmn = path(QStringLiteral(".bpmn"));
    ExportBpmnFile(*loaded.model.RootLevel, bpmn);
    const QString imported = path(QStringLiteral(".db"));
    QCOMPARE(ImportBpmnFile(bpmn, imported), QString());
    QCOMPARE(ModelRowsOf(imported), ModelRowsOf(canonical));
    QCOMPARE(LoadedText(imported), LoadedText(source));
}

void TestBpmnRoundTrip::exportShowsTheModel()
{
    // Root: process 1 (decomposed; person "Ann") -> object 1 -> switch 1
    // (split of 2) -> object 2 -> process 2 ("Ann"), process 3 ("Bob").
    const auto root = ModelFromText(QStringLiteral("P(O P | 0>1) O S2 O P P | 0>1 1>2 2>3 3>4"));
    list &level = *root;
    body &p1 = *level.ElementSlots[0].Element;
    p1.UpperName = QStringLiteral("Ann");
    p1.LowerName = QStringLiteral("Принимает заказ");
    level.ElementSlots[4].Element->UpperName = QStringLiteral("Ann");
    level.ElementSlots[5].Element->UpperName = QStringLiteral("Bob");
    level.ElementSlots[1].Element->UpperName = QStringLiteral("Заказ");
    level.ArchSlots[2].FirstShiftY = 7;

    const XmlTree tree = XmlTree::fromData(BpmnDocument(level), QStringLiteral("export"));
    const QList<const XmlElement *> processes = all(tree, ModelNs, u"process");
    QCOMPARE(processes.size(), 1);

    // A decomposed process is a collapsed sub-process with a plane of its own.
    const XmlElement *sub = byId(tree, QStringLiteral("P_1"));
    QVERIFY(sub);
    QCOMPARE(sub->name, QStringLiteral("subProcess"));
    QCOMPARE(sub->attribute(u"name"), p1.LowerName);
    QCOMPARE(sub->attribute(u"id", OwnNs), QStringLiteral("1п"));
    QCOMPARE(childTexts(tree, *sub, u"documentation"), QStringList{"Ann"});
    QCOMPARE(byId(tree, QStringLiteral("P_1_1"))->name, QStringLiteral("task"));
    QStringList planes;
    for (const XmlElement *plane : all(tree, DiNs, u"BPMNPlane"))
        planes << plane->attribute(u"bpmnElement");
    QCOMPARE(planes, (QStringList{"Process_0", "P_1"}));
    QCOMPARE(byId(tree, QStringLiteral("P_1_di"))->attribute(u"isExpanded"), QStringLiteral("false"));

    // One lane per person, listing their tasks.
    QStringList lanes;
    for (const XmlElement *lane : all(tree, ModelNs, u"lane"))
        lanes << lane->attribute(u"name") + QLatin1Char(':') + childTexts(tree, *lane, u"flowNodeRef").join(u',');
    QCOMPARE(lanes, (QStringList{"Ann:P_1,P_2", "Bob:P_3", "Имя 1-1:P_1_1"}));

    // Objects are data object references, switches gateways with their direction.
    const XmlElement *object = byId(tree, QStringLiteral("O_1"));
    QCOMPARE(object->name, QStringLiteral("dataObjectReference"));
    QCOMPARE(object->attribute(u"name"), QStringLiteral("Заказ"));
    QCOMPARE(byId(tree, object->attribute(u"dataObjectRef"))->name, QStringLiteral("dataObject"));
    const XmlElement *gateway = byId(tree, QStringLiteral("S_1"));
    QCOMPARE(gateway->name, QStringLiteral("exclusiveGateway"));
    QCOMPARE(gateway->attribute(u"gatewayDirection"), QStringLiteral("Diverging"));

    // Object -> process is a data input, process -> object a data output;
    // node -> object -> node a sequence flow named by the object.
    QCOMPARE(all(tree, ModelNs, u"dataOutputAssociation").size(), 1);
    QCOMPARE(all(tree, ModelNs, u"dataInputAssociation").size(), 2); // 1.1 -> 1.1п, 2 -> 2п
    QStringList flows;
    for (const XmlElement *flow : all(tree, ModelNs, u"sequenceFlow"))
        flows << flow->attribute(u"sourceRef") + QLatin1Char('>') + flow->attribute(u"targetRef") + QLatin1Char(' ')
                + flow->attribute(u"name");
    QCOMPARE(flows, (QStringList{"P_1>S_1 Заказ", "S_1>P_2 " + level.ElementSlots[3].Element->UpperName}));

    // Shapes where the elements are, edges where the canvas draws the arches.
    const XmlElement *bounds = &tree.at(byId(tree, QStringLiteral("S_1_di"))->children.front());
    const body &s = *level.ElementSlots[2].Element;
    QCOMPARE(bounds->attribute(u"x").toInt(), s.X);
    QCOMPARE(bounds->attribute(u"y").toInt(), s.Y);
    QCOMPARE(bounds->attribute(u"width").toInt(), s.Length);
    QCOMPARE(bounds->attribute(u"height").toInt(), s.Width);
    const XmlElement *edge = byId(tree, QStringLiteral("Flow_0_2_di"));
    QList<QPoint> points;
    for (int c : edge->children)
        points << QPoint(tree.at(c).attribute(u"x").toInt(), tree.at(c).attribute(u"y").toInt());
    QCOMPARE(points, (QList<QPoint>{ArchStart(level.ArchSlots[2]), ArchEnd(level.ArchSlots[2]),
                         ArchStart(level.ArchSlots[3]), ArchEnd(level.ArchSlots[3])}));

    // XML ids are ASCII, and each is one element's.
    QSet<QString> ids;
    for (int i = 0; i < tree.size(); ++i) {
        const QString id = tree.at(i).attribute(u"id");
        if (id.isEmpty())
            continue;
        QVERIFY2(!ids.contains(id), qPrintable(id));
        ids.insert(id);
        for (QChar c : id)
            QVERIFY2(c.unicode() < 128, qPrintable(id));
    }
}

void TestBpmnRoundTrip::textsXmlCannotCarry()
{
    // Tabs, line ends and any letter come back as they were.
    const auto root = ModelFromText(QStringLiteral("P O S2 | 1>0"));
    const QString odd = QStringLiteral(" a\tb\r\nc\rd <&\"'> 😀 ");
    for (int i = 0; i < 3; ++i) {
        root->ElementSlots[i].Element->UpperName = odd + QString::number(i);
        root->ElementSlots[i].Element->LowerName = odd;
    }
    const QString bpmn = path(QStringLiteral(".bpmn"));
    ExportBpmnFile(*root, bpmn);
    const BpmnImport back = ReadBpmnFile(bpmn);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(back.root->ElementSlots[i].Element->UpperName, odd + QString::number(i));
        QCOMPARE(back.root->ElementSlots[i].Element->LowerName, odd);
    }

    // A control character is refused, with the element named.
    root->ElementSlots[1].Element->LowerName = QStringLiteral("a\x01");
    QCOMPARE(ErrorOf([&] { BpmnDocument(*root); }),
        QStringLiteral("The model was not exported as BPMN: the lower name of 1 holds the character U+0001, which an "
                       "XML file cannot carry."));
    // and the file is left as it was.
    QCOMPARE(ErrorOf([&] { ExportBpmnFile(*root, bpmn); }).left(34), QStringLiteral("The model was not exported as BPMN"));
    QCOMPARE(ReadBpmnFile(bpmn).root->ElementSlots[1].Element->LowerName, odd);
}

void TestBpmnRoundTrip::importNeverWritesOver()
{
    const auto root = ModelFromText(QStringLiteral("P O | 1>0"));
    const QString bpmn = path(QStringLiteral(".bpmn"));
    ExportBpmnFile(*root, bpmn);
    const QString existing = SavedModelFile(path(QStringLiteral(".db")), QStringLiteral("O O O"));
    const QStringList before = ModelRowsOf(existing);
    QVERIFY(ErrorOf([&] { ImportBpmnFile(bpmn, existing); })
                .endsWith(QStringLiteral("exists; an import writes a new model file and never writes over one.")));
    QCOMPARE(ModelRowsOf(existing), before);
}

QTEST_GUILESS_MAIN(TestBpmnRoundTrip)
#include "tst_bpmnroundtrip.moc"
