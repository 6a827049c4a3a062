/*
 * Times saves and loads of a generated model on a private PostgreSQL server and checks that
 * concurrent saves do not overwrite each other. One model is saved and loaded in rounds, and the
 * same rows go through bare COPY into a second database as the floor for the printed ratios. Then
 * editor threads and a viewer share one database, each keeping its own record of what it loaded
 * and wrote; the records are compared once the threads are joined. A last part races first saves
 * on new databases. Failures travel to main as exceptions, or as text where they arise in a
 * thread, and main sets the exit code.
 */
#include "generatedmodel.h"
#include "timing.h"

#include "../tests/server/privateserver.h"

#include "core/error.h"
#include "database/database.h"
#include "storage/modelfile.h"
#include "storage/modelrows.h"
#include "storage/schema.h"
#include "storage/writer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <libpq-fe.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <latch>
#include <map>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>
#include <variant>
#include <vector>

namespace {

// Visits a level before its children, depth first. A child is reached only through a used slot
// whose element is a process with Decomposed equal to 1 and a Child, so a Child on any other
// element is passed over. The callable is handed on by reference, so whatever it gathers covers
// the whole tree.
template <typename F> void forEachLevel(list &level, F &&f)
{
    f(level);
    for (ElementSlot &slot : level.ElementSlots)
        if (slot.Used && slot.Element->Kind == Process && slot.Element->Decomposed == 1 && slot.Element->Child)
            forEachLevel(*slot.Element->Child, f);
}

// A new database on the server with the model tables and the model's
// designed tables.
QString newModelDatabase(PrivateServer &server, const QString &name, list &root)
{
    // createDatabase reports a failure as text, empty on success. Throwing here ends the run
    // before anything connects to a database that was not made.
    const QString failure = server.createDatabase(name);
    if (!failure.isEmpty())
        throw platform::Error(QStringLiteral("cannot make the database %1: %2").arg(name, failure));
    const QString url = server.url(name);
    CreateModelDatabase(url);
    platform::Connection connection;
    connection.setConnectionString(platform::Connection::connectionStringFor(url));
    connection.Open();
    CreateDesignedTables(connection, root);
    return url;
}

// The thread records keep one of these for each load and written save, which is far shorter than
// the text of a whole model.
QString digestOf(list &root)
{
    return FingerprintDigest(ModelFingerprint(root));
}

// Each vector gets one sample per run. The places of tables follow the order in which ReadModel
// reports progress: 0 for Objects, 1 for Arches, 2 for Relations.
struct Phases
{
    std::vector<double> rows, write, commit, tables[3], build;
};

// Each phase has a median of its own, and the middle run may differ from phase to phase, so the
// printed phases need not add up to the median of a whole save or load.
void printPhases(const Phases &p)
{
    std::printf("  save phases (median ms): rows in memory %.1f, statements %.1f, commit %.1f\n", median(p.rows),
        median(p.write), median(p.commit));
    std::printf("  load phases (median ms): connect+Objects %.1f, Arches %.1f, Relations %.1f, "
                "model and designed columns %.1f\n",
        median(p.tables[0]), median(p.tables[1]), median(p.tables[2]), median(p.build));
}

// Medians over all runs, either of the editor's way of saving and loading or of the floor; main
// divides the first by the second.
struct SaveLoad
{
    double saveMs = 0;
    double loadMs = 0;
};

// The floor of the same work: COPY FROM and TO of the same rows on the same
// server, through libpq alone, on a connection opened beforehand.
class CopyFloor
{
public:
    CopyFloor(PrivateServer &server, const QString &database)
    {
        // The host is a folder, which libpq takes as the place of a Unix socket. No password is
        // given here: libpq reads it from PGPASSWORD, which main sets before the first connection.
        const QByteArray info = QStringLiteral("host='%1' port=%2 dbname='%3' user='%4'")
                                    .arg(server.socketFolder())
                                    .arg(server.port())
                                    .arg(database, PrivateServer::user())
                                    .toUtf8();
        m_conn = PQconnectdb(info.constData());
        if (PQstatus(m_conn) != CONNECTION_OK)
            fail();
    }
    ~CopyFloor() { PQfinish(m_conn); }
    // The destructor finishes the connection, so a copy of this object would finish it a second
    // time.
    CopyFloor(const CopyFloor &) = delete;
    CopyFloor &operator=(const CopyFloor &) = delete;

    // Runs the table statements and the three copies in one transaction. The time includes turning
    // the rows into COPY text but not collecting them from the model, which the caller has already
    // done. If a step throws, the transaction stays uncommitted and the server drops it when the
    // connection closes.
    double save(const ModelRows &rows)
    {
        const auto start = Clock::now();
        exec("begin");
        for (const QString &statement : TableStatements())
            exec(statement.toUtf8().constData());
        // COPY without a column list fills the columns in the table's own order, so the values
        // passed to line must follow the tables that TableStatements makes, texts before numbers.
        // The last branch takes whatever is neither an object nor an arch as a relation; std::get
        // would throw for a further kind of row.
        QByteArray objects, arches, relations;
        for (const ModelRows::Row &row : rows.rows) {
            if (const auto *o = std::get_if<ObjectRow>(&row))
                line(objects, {o->ID, o->UpperName, o->LowerName, o->TableName}, {o->X, o->Y, o->Width, o->Length, o->SwitchNum});
            else if (const auto *a = std::get_if<ArchRow>(&row))
                line(arches, {a->FirstObj_ID, a->SecondObj_ID}, {a->FirstShiftX, a->FirstShiftY, a->SecondShiftX, a->SecondShiftY});
            else
                line(relations, {std::get<RelationRow>(row).FirstField, std::get<RelationRow>(row).SecondField}, {});
        }
        copyIn("copy objects from stdin", objects);
        copyIn("copy arches from stdin", arches);
        copyIn("copy relations from stdin", relations);
        exec("commit");
        return msSince(start);
    }

    double load()
    {
        const auto start = Clock::now();
        // Under repeatable read the three copies see one snapshot, so a save committed between
        // them could not mix two states.
        exec("start transaction isolation level repeatable read");
        qint64 bytes = 0;
        for (const char *table : {"objects", "arches", "relations"}) {
            PGresult *r = PQexec(m_conn, QByteArray("copy ").append(table).append(" to stdout").constData());
            if (PQresultStatus(r) != PGRES_COPY_OUT)
                fail(r);
            PQclear(r);
            char *buffer = nullptr;
            int n;
            // Each call hands over one row in a buffer the caller must free, and the last argument
            // 0 makes it wait for data. It returns -1 at the end and -2 on an error, so the loop
            // stops on both and the result fetched next tells them apart.
            while ((n = PQgetCopyData(m_conn, &buffer, 0)) > 0) {
                bytes += n;
                PQfreemem(buffer);
            }
            r = PQgetResult(m_conn);
            if (PQresultStatus(r) != PGRES_COMMAND_OK)
                fail(r);
            PQclear(r);
        }
        exec("commit");
        const double ms = msSince(start);
        // Empty tables would give a very short time that measures nothing, so they count as a
        // failure.
        if (bytes == 0)
            throw platform::Error(QStringLiteral("floor: nothing was read"));
        return ms;
    }

private:
    // Appends one row in COPY's text format, where a tab parts columns and a newline ends the row.
    // Those characters, the carriage return and the backslash are escaped, so a name reading \N
    // goes out as \\N and is not taken for a null. Going byte by byte is enough because UTF-8 uses
    // no ASCII byte inside a longer character. Numbers bring their own leading tab, so at least
    // one text must come before them.
    static void line(QByteArray &out, std::initializer_list<QString> texts, std::initializer_list<int> numbers)
    {
        bool first = true;
        for (const QString &t : texts) {
            if (!first)
                out += '\t';
            first = false;
            for (const char c : t.toUtf8()) {
                switch (c) {
                case '\\': out += "\\\\"; break;
                case '\t': out += "\\t"; break;
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                default: out += c;
                }
            }
        }
        for (const int n : numbers)
            out.append('\t').append(QByteArray::number(n));
        out += '\n';
    }
    // The statement must put the connection into copy-in state before data is sent. The null given
    // to PQputCopyEnd ends the data without an error. A row the server rejects shows only in the
    // result fetched afterwards, so success is decided there and not by the sending.
    void copyIn(const char *statement, const QByteArray &data)
    {
        PGresult *r = PQexec(m_conn, statement);
        if (PQresultStatus(r) != PGRES_COPY_IN)
            fail(r);
        PQclear(r);
        if (PQputCopyData(m_conn, data.constData(), int(data.size())) != 1 || PQputCopyEnd(m_conn, nullptr) != 1)
            fail();
        r = PQgetResult(m_conn);
        if (PQresultStatus(r) != PGRES_COMMAND_OK)
            fail(r);
        PQclear(r);
    }
    // Only for statements that return no rows: a select would answer PGRES_TUPLES_OK and be
    // treated as a failure.
    void exec(const char *statement)
    {
        PGresult *r = PQexec(m_conn, statement);
        if (PQresultStatus(r) != PGRES_COMMAND_OK)
            fail(r);
        PQclear(r);
    }
    // PQclear accepts null, so callers without a result can leave it out. The message belongs to
    // the connection and not to the result, so it can still be read after the result is freed.
    [[noreturn]] void fail(PGresult *r = nullptr)
    {
        PQclear(r);
        throw platform::Error(QStringLiteral("floor: ") + QString::fromUtf8(PQerrorMessage(m_conn)).trimmed());
    }

    PGconn *m_conn = nullptr;
};

// Saves the model and loads it again, runs times, through one connection
// as the editor keeps it; each load must give back the saved model. A load
// opens a connection of its own, which is not timed. The floor copies the
// same rows into and out of the database floorDatabase in the same rounds.
SaveLoad measureSaveLoad(PrivateServer &server, const QString &url, const QString &floorDatabase, list &root, int runs,
    SaveLoad &floor)
{
    const QString expected = ModelFingerprint(root);
    platform::Connection connection;
    connection.setConnectionString(platform::Connection::connectionStringFor(url));
    connection.Open();
    platform::Query query(connection);
    CopyFloor copy(server, floorDatabase);

    std::vector<double> saves, loads, floorSaves, floorLoads;
    Phases phases;
    // The first save rests on revision 0, so url must name a database that holds no revision yet.
    // Each later save names the revision the one before it returned.
    qint64 revision = 0;
    for (int run = 0; run < runs; ++run) {
        auto start = Clock::now();
        const ModelRows rows = CollectModelRows(root);
        phases.rows.push_back(msSince(start));
        auto mark = Clock::now();
        // save calls back once its statements have run and before it commits. The time up to the
        // call counts as writing, and the time from there until save returns counts as the commit.
        revision = ModelWriter(connection, query)
                       .save(rows, revision,
                           [&] {
                               phases.write.push_back(msSince(mark));
                               mark = Clock::now();
                           })
                       .Number;
        phases.commit.push_back(msSince(mark));
        saves.push_back(msSince(start));

        auto reader = std::make_unique<platform::Connection>();
        reader->setConnectionString(platform::Connection::connectionStringFor(url));
        reader->Open();
        start = Clock::now();
        mark = start;
        int table = 0;
        OpenedModel opened = ReadModel(std::move(reader), [&](const QString &) {
            // tables has three places, so ReadModel may call this at most three times in a load.
            // What follows the last call is counted as building the model.
            phases.tables[table++].push_back(msSince(mark));
            mark = Clock::now();
        });
        phases.build.push_back(msSince(mark));
        loads.push_back(msSince(start));
        // The comparison comes after the load's time is recorded, so the cost of two fingerprints
        // stays out of it.
        if (ModelFingerprint(*opened.model.RootLevel) != expected)
            throw platform::Error(QStringLiteral("the loaded model differs from the saved one"));
        if (opened.revision.Number != revision)
            throw platform::Error(
                QStringLiteral("loaded revision %1, saved %2").arg(opened.revision.Number).arg(revision));

        // The floor gets the rows already collected, while the editor's save time above includes
        // collecting them.
        floorSaves.push_back(copy.save(rows));
        floorLoads.push_back(copy.load());
    }
    printPhases(phases);
    floor = {median(floorSaves), median(floorLoads)};
    return {median(saves), median(loads)};
}

// The concurrent part: editors that load, rename one element of the root
// level to a text of their own and save on top of what they loaded.
const QString markPrefix = QStringLiteral("edit ");

// loaded is the revision the save rested on and written the one it produced. mark is empty when no
// element was renamed, and measureEditors then skips the search for it.
struct WrittenSave
{
    qint64 loaded = 0;
    qint64 written = 0;
    QString mark;
    QString digest; // of the model it wrote
};

struct SeenLoad
{
    qint64 revision = 0;
    QString digest;
    bool empty = false; // no row in the three tables
};

// The record of one thread. The viewer uses it too but fills only loads, loadMs and failure. Its
// own thread alone writes it, and it is read after that thread is joined, so it needs no lock.
struct Editor
{
    std::vector<WrittenSave> written;
    QStringList refusedMarks;
    std::vector<SeenLoad> loads;
    std::vector<double> loadMs, saveMs;
    QString failure;
};

// Each round loads, marks one element, waits and saves on the revision it loaded. A refused save
// only leaves its mark in refusedMarks, and the next round starts from a new load. Another error
// ends the rounds and is kept as text, because an exception leaving the thread's function would
// end the whole program.
void edit(const QString &url, int id, int iterations, Editor &out)
{
    // A pause before each save, as a change takes its user a moment, of a
    // length of each editor's own.
    std::mt19937 draw(unsigned(id) + 1);
    try {
        for (int i = 0; i < iterations; ++i) {
            auto start = Clock::now();
            // Its connection is made, used and closed in this thread.
            OpenedModel opened = OpenModel(url);
            out.loadMs.push_back(msSince(start));
            list &root = *opened.model.RootLevel;
            // This digest must be taken before the rename below, which changes the same tree in
            // place.
            out.loads.push_back({opened.revision.Number, digestOf(root), opened.fileEmpty});

            const QString mark = markPrefix + QStringLiteral("t%1 i%2").arg(id).arg(i);
            // Elements that already carry a mark are passed over, so each written save adds a mark
            // and leaves the earlier ones alone. measureEditors relies on this when it looks for
            // every written mark in the final model. A default root level has about 200 elements
            // that are not switches, enough for 8 editors times 20 rounds.
            body *renamed = nullptr;
            for (ElementSlot &slot : root.ElementSlots)
                if (slot.Used && slot.Element->Kind != Switch && !slot.Element->UpperName.startsWith(markPrefix)) {
                    renamed = slot.Element.get();
                    break;
                }
            // A load that came back without such an element still saves, so
            // that a refusal is tried on it too.
            if (renamed)
                renamed->UpperName = mark;
            // Taken after the rename and before the save: this is what the store should hold at
            // the revision the save produces.
            const QString digest = digestOf(root);
            std::this_thread::sleep_for(std::chrono::milliseconds(draw() % 1000));

            platform::Query query(*opened.connection);
            start = Clock::now();
            try {
                const StoredRevision r = ModelWriter(*opened.connection, query).save(root, opened.revision.Number);
                out.saveMs.push_back(msSince(start));
                out.written.push_back({opened.revision.Number, r.Number, renamed ? mark : QString(), digest});
            } catch (const platform::Error &e) {
                // A refusal is told from other errors by this wording alone, here and in
                // raceFirstSaves. If the writer's message changes, both places must follow, or
                // refusals count as failures.
                if (!e.message().contains(QLatin1String("your save was not written")))
                    throw;
                out.refusedMarks << mark;
            }
        }
    } catch (const std::exception &e) {
        out.failure = QStringLiteral("editor %1: %2").arg(id).arg(QString::fromUtf8(e.what()));
    }
}

// A user who only looks: loads the model again and again while the editors
// save, as the editors themselves rarely do, since each loads only after its
// own save ended.
void view(const QString &url, const std::atomic<bool> &editing, Editor &out)
{
    try {
        // The flag is read between loads, so a load under way when the editors finish is still
        // completed and recorded.
        while (editing) {
            const auto start = Clock::now();
            OpenedModel opened = OpenModel(url, OpenMode::ReadOnly);
            out.loadMs.push_back(msSince(start));
            out.loads.push_back({opened.revision.Number, digestOf(*opened.model.RootLevel), opened.fileEmpty});
        }
    } catch (const std::exception &e) {
        out.failure = QStringLiteral("viewer: %1").arg(QString::fromUtf8(e.what()));
    }
}

// Searches every level although the editors mark only the root level, so a mark that turned up
// elsewhere is found as well. Marks such as "edit t3 i7" name the editor and the round and are
// therefore distinct.
QSet<QString> marksIn(list &root)
{
    QSet<QString> marks;
    forEachLevel(root, [&](list &level) {
        for (const ElementSlot &slot : level.ElementSlots)
            if (slot.Used && slot.Element->UpperName.startsWith(markPrefix))
                marks.insert(slot.Element->UpperName);
    });
    return marks;
}

// A load is inconsistent when its digest is not the one known for its revision. emptyLoads covers
// the editors and the viewer together.
struct Concurrency
{
    int written = 0;
    int refused = 0;
    int lost = 0;
    int inconsistentLoads = 0;
    int viewerLoads = 0;
    int inconsistentViews = 0;
    int emptyLoads = 0; // of the inconsistent ones
};

// Saves root as the starting revision, lets the threads run and then judges their records against
// the final state of the store. url must name a database without a revision, since the first save
// rests on 0. The editors change the trees they load and not root.
Concurrency measureEditors(const QString &url, list &root, int editors, int iterations)
{
    qint64 initial = 0;
    {
        platform::Connection connection;
        connection.setConnectionString(platform::Connection::connectionStringFor(url));
        connection.Open();
        platform::Query query(connection);
        initial = ModelWriter(connection, query).save(root, 0).Number;
    }
    // What the store held at each revision.
    std::map<qint64, QString> digestAt{{initial, digestOf(root)}};

    // Sized before the threads start, because each editor holds a reference to its element and a
    // growing vector would move them. The pointers gathered in written below rely on this too.
    std::vector<Editor> results(editors);
    Editor viewer;
    std::atomic<bool> editing = true;
    std::vector<std::thread> threads;
    const auto start = Clock::now();
    for (int id = 0; id < editors; ++id)
        threads.emplace_back(edit, url, id, iterations, std::ref(results[id]));
    std::thread viewing(view, url, std::cref(editing), std::ref(viewer));
    for (std::thread &t : threads)
        t.join();
    const double wallMs = msSince(start);
    // The viewer loops until this turns false, so it must be cleared before the join, and only
    // after the editors are joined if the viewer is to watch all their saves.
    editing = false;
    viewing.join();
    if (!viewer.failure.isEmpty())
        throw platform::Error(viewer.failure);

    Concurrency c;
    std::vector<double> loads, saves;
    std::vector<const WrittenSave *> written;
    QSet<QString> refusedMarks;
    for (const Editor &e : results) {
        if (!e.failure.isEmpty())
            throw platform::Error(e.failure);
        for (const WrittenSave &s : e.written)
            written.push_back(&s);
        for (const QString &m : e.refusedMarks)
            refusedMarks.insert(m);
        c.refused += int(e.refusedMarks.size());
        loads.insert(loads.end(), e.loadMs.begin(), e.loadMs.end());
        saves.insert(saves.end(), e.saveMs.begin(), e.saveMs.end());
    }
    c.written = int(written.size());

    // A written save is lost when it did not rest on the revision written
    // just before it, or when a later save wrote its change away.
    std::map<qint64, int> times;
    for (const WrittenSave *s : written)
        ++times[s->written];
    OpenedModel stored = OpenModel(url);
    const QSet<QString> finalMarks = marksIn(*stored.model.RootLevel);
    for (const WrittenSave *s : written) {
        // With initial 1 and three written saves, the revisions must be 2, 3 and 4, each written
        // once from the one before. If two editors both load 2 and both write 3, times holds 2 for
        // that revision and both saves count as lost.
        const bool chained = s->written == s->loaded + 1 && times[s->written] == 1 && s->written > initial
            && s->written <= initial + c.written;
        // Later saves build on loaded models that contain the earlier marks, so a mark absent from
        // the final model was overwritten on the way.
        const bool kept = s->mark.isEmpty() || finalMarks.contains(s->mark);
        if (!chained || !kept)
            ++c.lost;
        // A revision written twice has no single content to compare with, so it gets no digest
        // here.
        if (times[s->written] == 1)
            digestAt[s->written] = s->digest;
    }
    // A refused save must leave nothing behind, so its mark in the final model means that it was
    // written after all.
    int ghosts = 0;
    for (const QString &m : finalMarks)
        if (refusedMarks.contains(m))
            ++ghosts;

    // Every load must give the model as some save left it.
    const auto unlike = [&](const Editor &e) {
        int n = 0;
        for (const SeenLoad &l : e.loads) {
            // A revision for which no digest is known counts as inconsistent, just like a digest
            // that differs.
            const auto it = digestAt.find(l.revision);
            if (it == digestAt.end() || it->second != l.digest) {
                ++n;
                c.emptyLoads += l.empty ? 1 : 0;
            }
        }
        return n;
    };
    for (const Editor &e : results)
        c.inconsistentLoads += unlike(e);
    c.viewerLoads = int(viewer.loads.size());
    c.inconsistentViews = unlike(viewer);

    const qint64 lastWritten = initial + c.written;
    const QString finalDigest = digestOf(*stored.model.RootLevel);
    std::printf("  %d editors x %d: %.1f s; load median %.0f ms, written save median %.0f ms\n", editors, iterations,
        wallMs / 1000, median(loads), saves.empty() ? 0.0 : median(saves));
    std::printf("  final revision %lld (initial %lld + %d written); final model %s the last written one; "
                "refused edits found in it: %d\n",
        stored.revision.Number, initial, c.written,
        digestAt.count(lastWritten) && digestAt[lastWritten] == finalDigest ? "equals" : "DIFFERS FROM", ghosts);
    // With initial 1 and 160 written saves the store must end at 161; if it stands at 158, at
    // least 3 were lost. The larger of the two counts is kept, not their sum, since the same loss
    // can show in both.
    if (stored.revision.Number != lastWritten)
        c.lost = std::max(c.lost, int(std::abs(lastWritten - stored.revision.Number)));
    if (ghosts)
        throw platform::Error(QStringLiteral("%1 refused saves were written").arg(ghosts));
    return c;
}

// Each editor of a round adds to exactly one of written, refused and otherErrors.
// extraRevisionRows counts the rows of ModelRevision beyond the first.
struct FirstSaves
{
    int written = 0;
    int refused = 0;
    int extraRevisionRows = 0;
    QStringList otherErrors;
};

// Editors that all loaded a new model database, which holds no revision yet,
// and save at the same moment: one must be written, the others refused.
FirstSaves raceFirstSaves(PrivateServer &server, int rounds, int editors)
{
    GeneratedModelShape shape;
    shape.Levels = 2;
    shape.DesignedTables = 10;
    FirstSaves result;
    std::mutex lock;
    for (int round = 0; round < rounds; ++round) {
        const QString name = QStringLiteral("first%1").arg(round);
        const QString url = newModelDatabase(server, name, *GenerateModel(shape));
        // Holds each editor after its load until all have loaded, so none sees another's save and
        // all rest on the same starting state. The model is generated before the wait, which
        // leaves little but the save itself after it.
        std::latch loaded(editors);
        std::vector<std::thread> threads;
        for (int id = 0; id < editors; ++id)
            threads.emplace_back([&] {
                QString failure;
                bool written = false;
                try {
                    auto model = GenerateModel(shape);
                    OpenedModel opened = OpenModel(url);
                    loaded.arrive_and_wait();
                    platform::Query query(*opened.connection);
                    ModelWriter(*opened.connection, query).save(*model, opened.revision.Number);
                    written = true;
                } catch (const std::exception &e) {
                    failure = QString::fromUtf8(e.what());
                }
                // result is shared by all threads of the round, and the counters and the list are
                // not atomic.
                const std::lock_guard<std::mutex> guard(lock);
                if (written)
                    ++result.written;
                else if (failure.contains(QLatin1String("your save was not written")))
                    ++result.refused;
                else
                    result.otherErrors << failure;
            });
        for (std::thread &t : threads)
            t.join();
        bool ok = false;
        const QString rows = server.psql(name, QStringLiteral("select count(*) from ModelRevision"), &ok);
        if (ok && rows.toInt() > 1)
            result.extraRevisionRows += rows.toInt() - 1;
    }
    return result;
}

// A limit of 0 logs each statement with its duration, and -1 turns this off. ALTER SYSTEM only
// stores the setting; the running server takes it up at the reload. The return value tells whether
// both steps worked.
bool setStatementLog(PrivateServer &server, bool on)
{
    bool ok = false;
    server.psql(QStringLiteral("postgres"),
        QStringLiteral("alter system set log_min_duration_statement = %1").arg(on ? 0 : -1), &ok);
    if (ok)
        server.psql(QStringLiteral("postgres"), QStringLiteral("select pg_reload_conf()"), &ok);
    // The sessions take the setting at their next statement.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return ok;
}

// Where the server's time went in one more save and load: every statement
// the server logged, summed by its kind (the protocol step and the first
// words of its text), the largest first.
void explainOneSaveAndLoad(PrivateServer &server, const QString &url, list &root)
{
    // The log lies beside the socket folder: for /x/socket this gives /x/server.log.
    const QString path = QFileInfo(server.socketFolder()).dir().filePath(QStringLiteral("server.log"));
    const qint64 revision = OpenModel(url).revision.Number;
    // The size before logging is switched on marks where reading starts, so what the earlier
    // measurements logged is left out.
    const qint64 from = QFileInfo(path).size();
    if (!setStatementLog(server, true))
        throw platform::Error(QStringLiteral("cannot log the statements"));
    double saveMs = 0, loadMs = 0;
    {
        platform::Connection connection;
        connection.setConnectionString(platform::Connection::connectionStringFor(url));
        connection.Open();
        platform::Query query(connection);
        auto start = Clock::now();
        ModelWriter(connection, query).save(root, revision);
        saveMs = msSince(start);
        start = Clock::now();
        // Unlike the load in measureSaveLoad, this one includes opening its connection.
        OpenModel(url);
        loadMs = msSince(start);
    }
    setStatementLog(server, false);

    QFile log(path);
    if (!log.open(QIODevice::ReadOnly) || !log.seek(from))
        throw platform::Error(QStringLiteral("cannot read the server log"));
    // From "duration: 1.25 ms  statement: select 1" this takes 1.25 and "select 1"; the two spaces
    // after ms are part of the log's format. Lines without a duration are skipped, so a statement
    // logged over several lines is known by its first.
    static const QRegularExpression line(QStringLiteral("duration: ([0-9.]+) ms  (\\w+)[^:]*: (.*)"));
    struct Sum
    {
        double ms = 0;
        int count = 0;
    };
    std::map<QString, Sum> sums;
    double total = 0;
    // The driver prepares with PREPARE and runs with EXECUTE: an EXECUTE is
    // summed under the text it was prepared with.
    static const QRegularExpression prepare(QStringLiteral("^PREPARE (\\w+) AS (.*)"));
    static const QRegularExpression execute(QStringLiteral("^EXECUTE (\\w+)"));
    QHash<QString, QString> prepared;
    // Keeps the first six words, at most 80 characters: "select id, x from objects where id = 1"
    // becomes "select id, x from objects where". Statements that differ only further on are summed
    // together.
    const auto shortly = [](const QString &text) { return text.simplified().section(QLatin1Char(' '), 0, 5).left(80); };
    for (const QByteArray &bytes : log.readAll().split('\n')) {
        const auto m = line.match(QString::fromUtf8(bytes));
        if (!m.hasMatch())
            continue;
        const QString text = m.captured(3);
        QString kind = shortly(text);
        // The log is read in order, so a PREPARE has stored its text before the EXECUTE lines that
        // use its name. A name prepared again replaces the earlier text, and an unknown name
        // stands for itself.
        if (const auto p = prepare.match(text); p.hasMatch()) {
            prepared.insert(p.captured(1), shortly(p.captured(2)));
            kind = QStringLiteral("PREPARE ") + shortly(p.captured(2));
        } else if (const auto e = execute.match(text); e.hasMatch()) {
            kind = QStringLiteral("EXECUTE ") + prepared.value(e.captured(1), e.captured(1));
        } else if (text.startsWith(QLatin1String("DEALLOCATE"))) {
            kind = QStringLiteral("DEALLOCATE");
        }
        Sum &sum = sums[kind];
        sum.ms += m.captured(1).toDouble();
        ++sum.count;
        total += m.captured(1).toDouble();
    }
    // The map is ordered by text, so its entries are copied to be sorted by time. Only the first
    // 14 are printed, while total covers them all.
    std::vector<std::pair<QString, Sum>> sorted(sums.begin(), sums.end());
    std::sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.second.ms > b.second.ms; });
    std::printf("one more save (%.0f ms) and load (%.0f ms) with every statement logged: the server spent %.0f ms\n",
        saveMs, loadMs, total);
    for (size_t i = 0; i < sorted.size() && i < 14; ++i)
        std::printf("  %8.1f ms %6d x  %s\n", sorted[i].second.ms, sorted[i].second.count, qPrintable(sorted[i].first));
}

} // namespace

// Saves and loads a generated model of about 10,000 elements on a private
// PostgreSQL server, then lets editors on threads of their own load, change
// and save one model at once. "bench_server slow" also tells where the
// server's time goes in one more save and load.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool slow = app.arguments().contains(QStringLiteral("slow"));
    PrivateServer server;
    if (!server.failure().isEmpty()) {
        std::fprintf(stderr, "bench_server: %s\n", qPrintable(server.failure()));
        return 1;
    }
    // Set before any connection is opened and before any thread starts, since libpq reads the
    // environment when it connects.
    qputenv("PGPASSWORD", PrivateServer::password().toUtf8());

    try {
        const auto model = GenerateModel(GeneratedModelShape{});
        const ModelCounts counts = CountModel(*model);
        std::printf("model: %d elements, %d arches, %d levels, %d tables, %d keys\n", counts.Elements, counts.Arches,
            counts.Levels, counts.Tables, counts.Keys);
        std::fflush(stdout);
        const QString url = newModelDatabase(server, QStringLiteral("bench"), *model);
        // The floor gets a database of its own, so its table statements and copies leave the rows
        // and revisions of the other one alone.
        newModelDatabase(server, QStringLiteral("floor"), *model);
        SaveLoad copy;
        const SaveLoad s = measureSaveLoad(server, url, QStringLiteral("floor"), *model, 5, copy);
        std::printf("save: %.1f ms, load: %.1f ms (median of 5; a load without its connection)\n", s.saveMs,
            s.loadMs);
        std::printf("copy from: %.1f ms, copy to: %.1f ms (median of 5)\n", copy.saveMs, copy.loadMs);
        std::fflush(stdout);
        if (slow)
            explainOneSaveAndLoad(server, url, *model);

        // The editors need a database still at revision 0, and bench already holds the revisions
        // of the timed saves.
        const auto shared = GenerateModel(GeneratedModelShape{});
        const QString sharedUrl = newModelDatabase(server, QStringLiteral("shared"), *shared);
        std::printf("concurrent editors on a model of %d elements:\n", CountModel(*shared).Elements);
        std::fflush(stdout);
        constexpr int editors = 8, iterations = 20;
        const Concurrency c = measureEditors(sharedUrl, *shared, editors, iterations);
        std::printf("written saves: %d, refused saves: %d\n", c.written, c.refused);
        std::printf("loads unlike the model saved as their revision: editors %d of %d, viewer %d of %d (%d of them "
                    "empty)\n",
            c.inconsistentLoads, editors * iterations, c.inconsistentViews, c.viewerLoads, c.emptyLoads);

        constexpr int rounds = 5;
        const FirstSaves first = raceFirstSaves(server, rounds, editors);
        // Each round one save may be written; any more wrote over it.
        const int firstLost = std::max(0, first.written - rounds);
        std::printf("first saves of a new model database, %d editors at once, %d rounds: written %d, refused %d, "
                    "other errors %lld, extra revision rows %d\n",
            editors, rounds, first.written, first.refused, first.otherErrors.size(), first.extraRevisionRows);
        // The same error from several editors prints once with its count. simplified turns line
        // breaks into spaces, so each error takes one line.
        std::map<QString, int> errors;
        for (const QString &e : first.otherErrors)
            ++errors[e.simplified()];
        for (const auto &[error, times] : errors)
            std::printf("  %d x: %s\n", times, qPrintable(error));

        const int lost = c.lost + firstLost;
        std::printf("server save: %.1f ms (%.2f x copy), load: %.1f ms (%.2f x copy), lost updates: %d\n", s.saveMs,
            s.saveMs / copy.saveMs, s.loadMs, s.loadMs / copy.loadMs, lost);
        // 0 means that no update was lost and each recorded load matched its revision, 2 that one
        // of these checks failed, and 1 above that the run could not finish. The times do not
        // affect it.
        return lost == 0 && c.inconsistentLoads == 0 && c.inconsistentViews == 0 ? 0 : 2;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_server: %s\n", e.what());
        return 1;
    }
}
