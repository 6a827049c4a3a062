// What a load of the model would refuse is refused at the import, before a
// model file is written; at the limit the model comes back whole. The
// import never takes a name another file took while it ran, and its
// refusals say what and where in sentences of the program's own.
#include "../storage/modeltext.h"
#include "../storage/storagefixture.h"

#include "bpmn/bpmnexport.h"
#include "bpmn/bpmnformat.h"
#include "bpmn/bpmnimport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Each case imports either an export of a small text-made model with one piece of XML swapped, or
// XML built by hand, and then looks at the error text and the files left behind. One instance
// serves the whole run, so the counter and the folder are shared by all data rows. The tests
// rebuild file names from the counter's present value, so nothing may advance it between the
// import and that step.
class TestBpmnLimits : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and data row, so without a folder a row fails
    // here and not with a puzzling file error later.
    void init() { QVERIFY(m_dir.isValid()); }

    void ownFileBeyondTheLoad_data();
    void ownFileBeyondTheLoad();
    void foreignFileBeyondTheLoad_data();
    void foreignFileBeyondTheLoad();
    void aTargetThatAppearsMeanwhileIsKept();
    void emptyFileNamesAreNamedSo();

private:
    // Leaves in m_count the number of the file it wrote; imported() and the tests use it to name
    // the files that belong to it. A failure ends the program, since QVERIFY holds a bare return
    // and cannot stand in a function that returns a value.
    QString write(const QByteArray &data)
    {
        const QString path = m_dir.filePath(QStringLiteral("in-%1.bpmn").arg(++m_count));
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    // The file the export writes of the model, with a text replaced.
    QByteArray exported(const QString &model, const QByteArray &from, const QByteArray &to)
    {
        // Takes a number from the same counter as write(), so a first case gives out-1.bpmn, then
        // in-2.bpmn, model-2.db and expected-2.db.
        const QString path = m_dir.filePath(QStringLiteral("out-%1.bpmn").arg(++m_count));
        ExportBpmnFile(*ModelFromText(model), path);
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", qPrintable(path));
        QByteArray data = in.readAll();
        // Without this check, a changed export format would leave the replacement without effect,
        // and the case would import a sound model instead of the one it means to build.
        if (!data.contains(from))
            qFatal("the export of %s holds no %s", qPrintable(model), from.constData());
        // Every occurrence is replaced, so the search text must be narrow: the closing quote in
        // first="1" keeps it from matching first="1п".
        return data.replace(from, to);
    }
    // Imports, and answers the refusal ("" when imported); a refused import
    // leaves no file.
    QString imported(const QByteArray &data, QString &db)
    {
        // The call has to come before the next line, which reads the number write() has just
        // taken.
        const QString bpmn = write(data);
        db = m_dir.filePath(QStringLiteral("model-%1.db").arg(m_count));
        const QString error = ErrorOf([&] { ImportBpmnFile(bpmn, db); });
        // ErrorOf answers with this marker when the call threw nothing; it is turned into the
        // empty text that the tests compare with.
        if (error != QLatin1String("<no error>")) {
            if (QFile::exists(db))
                return QStringLiteral("a file was written: ") + error;
            return error;
        }
        return QString();
    }

    QTemporaryDir m_dir;
    // Not reset between rows, so no row meets a file of an earlier one.
    int m_count = 0;
};

void TestBpmnLimits::ownFileBeyondTheLoad_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<QString>("message"); // empty: imported, and read back as the model with "to"
    QTest::addColumn<QString>("expected");

    // Both halves count: the name and the quoted value. The models below use S2 so that the export
    // holds exactly this text to replace.
    const QByteArray two = "pm:switchNum=\"2\"";
    QTest::newRow("100 alternatives") << "O S2 | 0>1" << two << QByteArray("pm:switchNum=\"100\"") << ""
                                      << "O S100 | 0>1";
    // The limit is on the size of the number without its sign, and the sign has to come back from
    // the import.
    QTest::newRow("-100 alternatives") << "O S2 | 0>1" << two << QByteArray("pm:switchNum=\"-100\"") << ""
                                       << "O S-100 | 0>1";
    QTest::newRow("5000 alternatives") << "O S2" << two << QByteArray("pm:switchNum=\"5000\"")
                                       << "has 5000 alternatives; a switch is drawn with at most 100." << "";
    // The size of -2147483648 does not fit a 32-bit int, so negating it there would overflow; the
    // message has to show it as 2147483648.
    QTest::newRow("-2^31 alternatives") << "O S2" << two << QByteArray("pm:switchNum=\"-2147483648\"")
                                        << "has 2147483648 alternatives" << "";
    // The arch of "O P P | 0>1" is written first="1" second="1п".
    QTest::newRow("an arch between two processes")
        << "O P P | 0>1" << QByteArray("first=\"1\"") << QByteArray("first=\"2п\"")
        << "дуга 2п → 1п на корневом уровне идёт от элемента вида «процесс» к элементу вида «процесс»" << "";
    // The arch runs from object 1 to switch 1s; with its first end changed to 1s both ends name
    // the same switch.
    QTest::newRow("a switch joined to itself")
        << "O S2 | 0>1" << QByteArray("first=\"1\"") << QByteArray("first=\"1s\"")
        << "дуга 1s → 1s на корневом уровне идёт от элемента вида «переключатель»" << "";
    // Numbers run per kind within a level, so the child objects are 1.1 and 1.2 and the process is
    // 1.1п. Moving the second end from 1.1п to 1.2 gives an arch between two objects.
    QTest::newRow("an arch between two objects on a child level")
        << "P(O O P | 0>2)" << QByteArray("second=\"1.1п\"") << QByteArray("second=\"1.2\"")
        << "дуга 1.1 → 1.2 на уровне процесса 1 идёт от элемента вида «объект» к элементу вида «объект»" << "";
    // The model's table is spelt Objects; SQLite compares table names without regard to case, so
    // the small letter must not get the name through.
    QTest::newRow("a designed table named as a model table")
        << "O[Staff:ID] P" << QByteArray("pm:table=\"Staff\"") << QByteArray("pm:table=\"objects\"")
        << "названа «objects», а это имя модель держит для себя." << "";
    // SQLite keeps names that begin with sqlite_ for itself and would refuse to create such a
    // table.
    QTest::newRow("a designed table named as the engine's")
        << "O[Staff:ID] P" << QByteArray("pm:table=\"Staff\"") << QByteArray("pm:table=\"sqlite_master\"")
        << "названа «sqlite_master»" << "";
    // The second field becomes id beside ID, which SQLite takes as the same column. The line
    // number in the message follows the layout of the export, so a change in the lines it writes
    // moves it.
    QTest::newRow("two fields of one name")
        << "O[Staff:ID:Dept] P" << QByteArray("name=\"Dept\"") << QByteArray("name=\"id\"")
        << "в таблице «Staff» объекта <dataObjectReference id=\"O_1\"> (строка 10) два поля с именем «id»." << "";
}

void TestBpmnLimits::ownFileBeyondTheLoad()
{
    QFETCH(QString, model);
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(QString, message);
    QFETCH(QString, expected);
    QString db;
    const QString error = imported(exported(model, from, to), db);
    // An empty message marks the rows at the limit: these must import, and the rows of the new
    // file must equal those of a model saved straight from the "expected" text.
    if (message.isEmpty()) {
        QCOMPARE(error, QString());
        const QString file = SavedModelFile(m_dir.filePath(QStringLiteral("expected-%1.db").arg(m_count)), expected);
        QCOMPARE(ModelRowsOf(db), ModelRowsOf(file));
        return;
    }
    // Only a part is compared, because the full text also carries the numbered path.
    QVERIFY2(error.contains(message), qPrintable(error));
}

void TestBpmnLimits::foreignFileBeyondTheLoad_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("message");
    // BPMN as another tool might write it: the standard namespace is the default one, and no
    // attribute of the program's own is present.
    const QByteArray root = "<definitions xmlns=\"" + bpmn::ModelNs.toString().toUtf8() + "\"><process id=\"P\">";
    const QByteArray end = "</process></definitions>";

    // 256 sub-processes of 256 sub-processes of 15 tasks: 1,048,832
    // elements on 65,793 levels, none of which is full.
    QByteArray inner = "<subProcess>" + QByteArray("<task/>").repeated(15) + "</subProcess>";
    QByteArray outer = "<subProcess>" + inner.repeated(256) + "</subProcess>";
    // Counted in document order, a first-level sub-process holds 1 + 256 * 16 = 4097 elements. 244
    // of them make 999,668; the 245th itself and 20 full inner ones bring 999,989, the 21st inner
    // one 999,990, and ten of its tasks 1,000,000. Its eleventh task is one too many, hence
    // 245.21. The id is empty because these tasks have none, and the line is 1 because the data
    // has no line breaks.
    QTest::newRow("1,000,001 elements")
        << root + outer.repeated(256) + end
        << "в нём больше 1000000 элементов, а модель читает не больше; лишний — <task id=\"\"> (строка 1) на уровне "
           "процесса 245.21.";
    QTest::newRow("a control character")
        << QByteArray(root + "\n<task id=\"T\" name=\"a\x01\"/>" + end)
        << "в строке 2, столбце 21 стоит управляющий символ U+0001, которого в XML быть не может.";
}

void TestBpmnLimits::foreignFileBeyondTheLoad()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, message);
    QString db;
    const QString error = imported(data, db);
    // The whole sentence is compared here, path included. Both values go into one arg() call, so a
    // percent sign in the path is not taken for a place marker.
    const QString expected = QStringLiteral("Файл BPMN %1 не импортирован: %2")
                                 .arg(QDir::toNativeSeparators(m_dir.filePath(QStringLiteral("in-%1.bpmn").arg(m_count))),
                                     message);
    QCOMPARE(error, expected);
}

// The name was free when the import began; a file that takes it while the
// BPMN file is read stays as it is, and the import says so.
void TestBpmnLimits::aTargetThatAppearsMeanwhileIsKept()
{
    // Replacing "pm:" by itself changes nothing; the step just yields the plain export and checks
    // that it carries the program's own names.
    const QString bpmn = write(exported(QStringLiteral("O P | 0>1"), "pm:", "pm:"));
    const QString db = m_dir.filePath(QStringLiteral("race.db"));
    const QString error = ErrorOf([&] {
        // The third argument is called while the import runs, after the name was found free. The
        // file made in it is closed when the lambda ends, so its bytes are on disk before the
        // import goes on.
        ImportBpmnFile(bpmn, db, [&] {
            QFile theirs(db);
            QVERIFY(theirs.open(QIODevice::WriteOnly));
            theirs.write("theirs");
        });
    });
    QCOMPARE(error,
        QStringLiteral("Модель не записана: файл %1 появился, пока она писалась, и остался нетронутым; выберите "
                       "другое имя.")
            .arg(QDir::toNativeSeparators(db)));
    QFile theirs(db);
    QVERIFY(theirs.open(QIODevice::ReadOnly));
    QCOMPARE(theirs.readAll(), QByteArray("theirs"));
    // Nothing of the import is left beside it.
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("race")),
        QStringList{QStringLiteral("race.db")});
}

void TestBpmnLimits::emptyFileNamesAreNamedSo()
{
    // A sound source file, so that the second refusal below can come from the missing target name
    // alone.
    const QString bpmn = write(exported(QStringLiteral("O P | 0>1"), "pm:", "pm:"));
    QCOMPARE(ErrorOf([&] { ImportBpmnFile(QString(), m_dir.filePath(QStringLiteral("a.db"))); }),
        QStringLiteral("Модель не импортирована: не назван файл BPMN, из которого её читать."));
    QCOMPARE(ErrorOf([&] { ImportBpmnFile(bpmn, QString()); }),
        QStringLiteral("Файл BPMN %1 не импортирован: не назван файл модели, в который её писать.")
            .arg(QDir::toNativeSeparators(bpmn)));
    // The first call had a usable target name, so this shows that the refusal came before anything
    // was created.
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("a.db"))));
}

QTEST_GUILESS_MAIN(TestBpmnLimits)
#include "tst_bpmnlimits.moc"
