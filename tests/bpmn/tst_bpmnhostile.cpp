// Files made to hurt a reader: each is refused at once, with a message that
// says where, before it costs more than the document's own size.
#include "../storage/storagefixture.h"

#include "bpmn/bpmnformat.h"
#include "bpmn/bpmnimport.h"
#include "bpmn/xmltree.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// The bad documents go through the import from file to file, as a user's would. The size limit has
// a test of its own, which calls the reader directly.
class TestBpmnHostile : public QObject
{
    Q_OBJECT

private slots:
    void refused_data();
    void refused();
    void tooLarge();
};

void TestBpmnHostile::refused_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("message");

    // Only the opening tag: the rows close it themselves or, for the truncated file, leave it
    // open.
    const QByteArray root = "<bpmn:definitions xmlns:bpmn=\"" + bpmn::ModelNs.toString().toUtf8() + "\">";
    QByteArray laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n <!ENTITY lol \"lol\">\n";
    laughs += " <!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">\n";
    // Each entity repeats the one before ten times, and lol1 is already ten times "lol". So lol9
    // would grow to 10^9 copies, 3,000,000,000 characters, from a document of a few hundred bytes.
    for (int i = 2; i <= 9; ++i)
        laughs += QStringLiteral(" <!ENTITY lol%1 \"%2\">\n").arg(i).arg(QStringLiteral("&lol%1;").arg(i - 1).repeated(10)).toUtf8();
    laughs += "]>\n" + root + "<bpmn:process id=\"P\" name=\"&lol9;\"/></bpmn:definitions>";
    QTest::newRow("entity expansion") << laughs << "it declares a document type";

    // The same message as above: the declaration itself is refused, whatever its entities would
    // expand to or name.
    QTest::newRow("an external entity naming a local file")
        << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE d [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>\n" + root
               + "<bpmn:process id=\"P\" name=\"&x;\"/></bpmn:definitions>")
        << "it declares a document type";

    QTest::newRow("an entity no document type declares")
        << QByteArray(root + "\n<bpmn:process id=\"P\" name=\"&x;\"/></bpmn:definitions>")
        << "it is not well-formed XML: Entity 'x' not declared (line 2, column";

    // Every element is closed again, so the XML is well-formed and only the depth limit can refuse
    // it.
    QTest::newRow("100,000 nested elements")
        << QByteArray(root + QByteArray("<a>").repeated(100000) + QByteArray("</a>").repeated(100000) + "</bpmn:definitions>")
        << "its elements are nested deeper than 64 levels (line 1, column";

    // The depth has to be counted inside skipped content too; a count kept only for elements that
    // are stored would miss this one.
    QTest::newRow("nested inside what the import never keeps")
        << QByteArray(root + "<bpmndi:BPMNEdge xmlns:bpmndi=\"" + bpmn::DiNs.toString().toUtf8() + "\">"
               + QByteArray("<a>").repeated(100000) + QByteArray("</a>").repeated(100000)
               + "</bpmndi:BPMNEdge></bpmn:definitions>")
        << "its elements are nested deeper than 64 levels (line 1, column";

    QByteArray cut = root + "\n<bpmn:process id=\"P\">\n<bpmn:task id=\"T\" name=\"a";
    QTest::newRow("a truncated file") << cut << "it is not well-formed XML: Premature end of document (line 3, column";

    // The length is given because the data holds zero bytes, at which a plain C string would end.
    QTest::newRow("no XML at all") << QByteArray("\x89PNG\r\n\x1a\n\0\0", 10) << "it is not well-formed XML";
    QTest::newRow("an empty file") << QByteArray() << "it is not well-formed XML";
}

// Compares the start of the message, file name included, since the rows leave out the column and
// the parser's further words.
void TestBpmnHostile::refused()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString bpmn = dir.filePath(QStringLiteral("h.bpmn")), db = dir.filePath(QStringLiteral("h.db"));
    QFile out(bpmn);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(data);
    // Closed before the import, so that the data is on disk when the file is opened again.
    out.close();
    const QString error = ErrorOf([&] { ImportBpmnFile(bpmn, db); });
    const QString expected = QStringLiteral("The BPMN file %1 was not imported: %2").arg(bpmn, message);
    QVERIFY2(error.startsWith(expected), qPrintable(error));
    QVERIFY(!QFile::exists(db));
}

// Refused by its size alone: the file is never read.
void TestBpmnHostile::tooLarge()
{
    QTemporaryDir dir;
    const QString bpmn = dir.filePath(QStringLiteral("big.bpmn"));
    QFile out(bpmn);
    QVERIFY(out.open(QIODevice::WriteOnly));
    // One byte over the limit: 64 * 1024 * 1024 + 1 is the 67108865 in the message. The content is
    // all zero bytes, so reading it would bring a complaint about malformed XML instead.
    QVERIFY(out.resize(bpmn::MaxDocumentBytes + 1)); // sparse: takes no room
    out.close();
    QCOMPARE(ErrorOf([&] { ReadBpmnFile(bpmn); }),
        QStringLiteral("The BPMN file %1 was not imported: it is larger than 64 MiB (67108865 bytes).").arg(bpmn));
}

QTEST_GUILESS_MAIN(TestBpmnHostile)
#include "tst_bpmnhostile.moc"
