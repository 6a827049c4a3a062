/*
 * Builds a model tree from a shape and a seed, and turns such trees into counts, a comparable text
 * and database tables. GenerateModel fills the levels one by one, hangs each new level under a
 * process of an earlier one, and then designs tables on objects. The random choices come from a
 * single Draw handed down the calls, so adding, dropping or moving one draw changes what every
 * later draw gives. Counting and table creation share one walk over the tree; the fingerprint has
 * its own, since it writes children after their parent's arches.
 */
#include "generatedmodel.h"

#include "database/database.h"
#include "database/transaction.h"
#include "storage/modelfile.h"

#include <QCryptographicHash>
#include <QHash>
#include <QStringList>

#include <algorithm>
#include <numeric>
#include <random>
#include <set>
#include <stdexcept>
#include <vector>

namespace {

// Draws from mt19937 by plain modulo, so that a seed gives the same model
// with every standard library.
class Draw
{
public:
    explicit Draw(unsigned seed) : m_engine(seed) { }
    // Gives 0 to n - 1. n must be above zero, as it is the divisor.
    int below(int n) { return int(m_engine() % unsigned(n)); }
    // Both ends can come out: between(3, 6) is 3 + below(4), so 3 to 6.
    int between(int low, int high) { return low + below(high - low + 1); }
    template <typename T> void shuffle(std::vector<T> &v)
    {
        // Each place, from the last down, is swapped with one at or below it. std::shuffle would
        // not do, because the standard leaves open how it draws from the engine.
        for (int i = int(v.size()) - 1; i > 0; --i)
            std::swap(v[i], v[below(i + 1)]);
    }

private:
    std::mt19937 m_engine;
};

// The number of phrases is the bound of a draw, so adding or removing one changes the model a seed
// gives. The same holds for the two lists below.
const QStringList &persons()
{
    static const QStringList list{
        QStringLiteral("Иванов Пётр Сергеевич"),
        QStringLiteral("Smirnova Anna, accountant"),
        QStringLiteral("O'Neil Patrick, storekeeper"),
        QStringLiteral("Кузнецова Ольга, кассир"),
        QStringLiteral("Petrov Ivan, sales manager"),
        QStringLiteral("Сидоров Олег, инженер"),
        QStringLiteral("Morozova Elena, auditor"),
        QStringLiteral("Volkov Dmitry, dispatcher"),
    };
    return list;
}

const QStringList &actions()
{
    static const QStringList list{
        QStringLiteral("Checks the incoming order"),
        QStringLiteral("Проверяет входящий заказ"),
        QStringLiteral("Books the payment"),
        QStringLiteral("Отгружает товар клиенту"),
        QStringLiteral("Signs the contract"),
        QStringLiteral("Составляет отчёт за месяц"),
        QStringLiteral("Plans the weekly delivery"),
        QStringLiteral("Принимает сырьё на склад"),
    };
    return list;
}

const QStringList &objectNames()
{
    static const QStringList list{
        QStringLiteral("Invoice for the customer"),
        QStringLiteral("Счёт-фактура поставщика"),
        QStringLiteral("Warehouse stock card"),
        QStringLiteral("Договор поставки"),
        QStringLiteral("Payment order"),
        QStringLiteral("Журнал учёта заявок"),
        QStringLiteral("Monthly sales report"),
        QStringLiteral("Накладная на отгрузку"),
    };
    return list;
}

// The pool needs at least five entries, since a designed table takes up to five different ones
// after its ID field.
struct FieldTemplate
{
    const char16_t *name;
    const char *type;
};

// Field names besides the leading ID; some Cyrillic.
const FieldTemplate fieldPool[] = {
    {u"Name", "varchar(40)"},
    {u"Amount", "int"},
    {u"Дата", "varchar(20)"},
    {u"Note", "varchar(255)"},
    {u"Code", "varchar(10)"},
    {u"Владелец", "varchar(60)"},
    {u"Qty", "int"},
    {u"Статус", "varchar(16)"},
    {u"Price", "int"},
    {u"Comment", "varchar(200)"},
};

// A text of 20 to 30 characters from a phrase and a number.
QString nameFrom(const QString &phrase, int number)
{
    // "Books the payment" with 5 has 19 characters and gets one dot. "O'Neil Patrick, storekeeper"
    // with 1234 has 32 and loses its last two digits, so different numbers can end in the same
    // name.
    QString text = phrase + QLatin1Char(' ') + QString::number(number);
    while (text.size() < 20)
        text += QLatin1Char('.');
    if (text.size() > 30)
        text = text.left(30).trimmed();
    return text;
}

// Fills one empty level and gives its processes in slot order.
std::vector<body *> fillLevel(list &level, const QString &path, const GeneratedModelShape &shape, Draw &draw)
{
    const int n = shape.ElementsPerLevel;
    // Processes take what the rounding leaves, so the three always add up to n: 250 gives 100
    // objects, 50 switches and 100 processes, and 7 gives 2, 1 and 4. GenerateModel checks the
    // shape with the same arithmetic, so both must change together.
    const int objects = n * 2 / 5;
    const int switches = n / 5;
    const int processes = n - objects - switches;

    // Picks n different slots at random, leaving gaps when n is below MaxElements. Sorting them
    // makes the loop below run in slot order, so the ordinals in the IDs rise with the slots.
    std::vector<int> places(MaxElements);
    std::iota(places.begin(), places.end(), 0);
    draw.shuffle(places);
    places.resize(n);
    std::sort(places.begin(), places.end());

    std::vector<ElementKind> kinds;
    kinds.insert(kinds.end(), objects, Object);
    kinds.insert(kinds.end(), processes, Process);
    kinds.insert(kinds.end(), switches, Switch);
    draw.shuffle(kinds);

    std::vector<body *> objectList, others, processList;
    std::array<int, 3> counters{};
    for (int i = 0; i < n; ++i) {
        auto e = std::make_unique<body>();
        const ElementKind kind = kinds[i];
        const int x = draw.between(0, 1200);
        const int y = draw.between(0, 800);
        switch (kind) {
        case Process:
            SetupElement(*e, x, y, draw.between(120, 260), draw.between(60, 120), Process);
            e->UpperName = nameFrom(persons()[draw.below(int(persons().size()))], draw.between(1, 9999));
            e->LowerName = nameFrom(actions()[draw.below(int(actions().size()))], draw.between(1, 9999));
            break;
        case Object:
            SetupElement(*e, x, y, draw.between(100, 220), draw.between(40, 80), Object);
            e->UpperName = nameFrom(objectNames()[draw.below(int(objectNames().size()))], draw.between(1, 9999));
            break;
        default:
            SetupElement(*e, x, y, draw.between(20, 60), draw.between(20, 60), Switch);
            // Gives 2 to 4 or -2 to -4, never zero or one.
            e->SwitchNum = draw.between(2, 4) * (draw.below(2) ? 1 : -1);
            break;
        }
        // In-memory IDs as a load gives them.
        const int ordinal = ++counters[kind];
        // Below process 3 the second switch becomes "3.2s"; on the root it is "2s". Each kind
        // counts for itself, so an object and a process of one level can share an ID.
        e->ID = (path.isEmpty() ? QString() : path + QLatin1Char('.')) + QString::number(ordinal)
            + (kind == Switch ? QStringLiteral("s") : QString());
        (kind == Object ? objectList : others).push_back(e.get());
        if (kind == Process)
            processList.push_back(e.get());
        // Comes last because the move empties e. The plain pointers taken above stay good, since
        // the body itself does not move.
        level.ElementSlots[places[i]] = {std::move(e), 1};
    }

    // The last bound is the number of different object and non-object pairs. Without it the
    // redrawing below could run out of new pairs and never end. For n = 5 there are 2 x 3 = 6
    // pairs, enough for 5 arches.
    const int arches = std::min({n, MaxArches, int(objectList.size() * others.size())});
    std::vector<int> archSlots(MaxArches);
    std::iota(archSlots.begin(), archSlots.end(), 0);
    draw.shuffle(archSlots);
    std::set<std::pair<body *, body *>> joined;
    for (int j = 0; j < arches; ++j) {
        body *object = objectList[draw.below(int(objectList.size()))];
        body *other = others[draw.below(int(others.size()))];
        // The object stands first in the pair whatever the arch's direction, so two elements are
        // joined at most once. A repeated pair is drawn again for the same j.
        if (!joined.insert({object, other}).second) {
            --j;
            continue;
        }
        const bool fromObject = draw.below(2) == 0;
        Arch &a = level.ArchSlots[archSlots[j]];
        a.First = fromObject ? object : other;
        a.Second = fromObject ? other : object;
        a.Used = 1;
        a.FirstShiftX = draw.between(-20, 20);
        a.FirstShiftY = draw.between(-20, 20);
        a.SecondShiftX = draw.between(-20, 20);
        a.SecondShiftY = draw.below(3) == 0 ? 0 : draw.between(-20, 20);
    }
    return processList;
}

// Numbers run from 1 to DesignedTables, and keys are written as text from the number alone, so a
// key may name a table that is not designed yet. The key counts must be zero on entry.
void designTable(body &object, int number, const GeneratedModelShape &shape, Draw &draw)
{
    object.TableMade = 1;
    object.TableName = shape.TablePrefix + QString::number(number);
    object.FieldCount = draw.between(3, 6);
    object.FieldNames[0] = QStringLiteral("ID");
    object.FieldTypes[0] = QStringLiteral("int");
    // Shuffled indices instead of separate draws, so no field name occurs twice in a table.
    std::vector<int> pool(std::size(fieldPool));
    std::iota(pool.begin(), pool.end(), 0);
    draw.shuffle(pool);
    for (int f = 1; f < object.FieldCount; ++f) {
        const FieldTemplate &t = fieldPool[pool[f - 1]];
        object.FieldNames[f] = QString::fromUtf16(t.name);
        object.FieldTypes[f] = QString::fromLatin1(t.type);
        // With fewer than two tables there is no other table to point to, and the draw below would
        // get an empty range. Otherwise about one field in three gets keys.
        if (shape.DesignedTables < 2 || draw.below(3) != 0)
            continue;
        const int keys = draw.between(1, 2);
        for (int k = 0; k < keys; ++k) {
            // Draws from one number fewer and steps over the table's own: for table 2 of 4, the
            // draws 1, 2 and 3 become 1, 3 and 4.
            int other = draw.between(1, shape.DesignedTables - 1);
            if (other >= number)
                ++other;
            const QString key = shape.TablePrefix + QString::number(other) + QStringLiteral(".ID");
            // At most two keys are tried, so comparing with the first is enough. A repeat is
            // dropped, leaving the field with one key.
            if (object.ForeignKeyCounts[f] == 0 || object.ForeignKeys[f][0] != key)
                object.ForeignKeys[f][object.ForeignKeyCounts[f]++] = key;
        }
    }
}

// Visits a level before those below it, children in slot order. The recursion passes the same
// callable on, so what it gathers adds up over the tree.
template <typename F> void forEachLevel(const list &level, F &&f)
{
    f(level);
    for (const ElementSlot &slot : level.ElementSlots)
        if (slot.Used && slot.Element->Kind == Process && slot.Element->Decomposed == 1 && slot.Element->Child)
            forEachLevel(*slot.Element->Child, f);
}

QString quoted(const QString &text)
{
    QString q = text;
    // Backslashes go first; later, those put in before quotes and line feeds would be doubled too.
    q.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    q.replace(QLatin1Char('"'), QLatin1String("\\\""));
    q.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

bool hasElements(const list &level)
{
    return std::any_of(
        level.ElementSlots.begin(), level.ElementSlots.end(), [](const ElementSlot &s) { return s.Used != 0; });
}

// Two models give the same text when their elements agree in order within each kind, even if they
// lie in other slots. IDs, slot numbers and field types are left out, so a difference in those
// alone does not show.
void fingerprintLevel(const list &level, const QString &path, QString &out)
{
    // Indexed by the element's kind, so the letters must follow the values of ElementKind.
    static const char kindLetter[] = {'o', 'p', 's'};
    QHash<const body *, QString> names;
    std::array<int, 3> counters{};
    std::array<std::vector<const body *>, 3> byKind;
    for (const ElementSlot &slot : level.ElementSlots) {
        if (!slot.Used)
            continue;
        const body &e = *slot.Element;
        const int kind = e.Kind;
        names.insert(&e, QLatin1Char(kindLetter[kind]) + QString::number(++counters[kind]));
        byKind[kind].push_back(&e);
    }

    out += QStringLiteral("level ") + quoted(path) + QLatin1Char('\n');
    std::vector<std::pair<QString, const body *>> children;
    for (ElementKind kind : {Switch, Object, Process}) {
        for (const body *e : byKind[kind]) {
            const QString &name = names[e];
            out += QStringLiteral("  %1 %2 %3 at %4,%5 size %6x%7 switch %8")
                       .arg(name, quoted(e->UpperName), quoted(e->LowerName))
                       .arg(e->X)
                       .arg(e->Y)
                       .arg(e->Length)
                       .arg(e->Width)
                       .arg(e->SwitchNum);
            if (e->TableMade == 1) {
                out += QStringLiteral(" table ") + quoted(e->TableName) + QStringLiteral(" fields");
                for (int f = 0; f < e->FieldCount; ++f) {
                    out += QLatin1Char(' ') + quoted(e->FieldNames[f]) + QLatin1Char('[');
                    for (int k = 0; k < e->ForeignKeyCounts[f]; ++k)
                        out += (k ? QStringLiteral(",") : QString()) + quoted(e->ForeignKeys[f][k]);
                    out += QLatin1Char(']');
                }
            }
            // A decomposed process with an empty child level comes back from
            // a load not decomposed: the same thing.
            if (e->Kind == Process && e->Decomposed == 1 && e->Child && hasElements(*e->Child)) {
                out += QStringLiteral(" decomposed");
                // Kept until the arches are written, so a level's text stays in one piece before
                // its children begin.
                children.push_back({name, e});
            }
            out += QLatin1Char('\n');
        }
    }
    QStringList arches;
    for (const Arch &a : level.ArchSlots) {
        if (!a.Used)
            continue;
        arches << QStringLiteral("  arch %1>%2 shifts %3,%4 %5,%6")
                      .arg(names.value(a.First, QStringLiteral("?")), names.value(a.Second, QStringLiteral("?")))
                      .arg(a.FirstShiftX)
                      .arg(a.FirstShiftY)
                      .arg(a.SecondShiftX)
                      .arg(a.SecondShiftY);
    }
    // Sorting takes the arch slots out of the result: the same arches stored in another order give
    // the same lines.
    arches.sort();
    for (const QString &line : arches)
        out += line + QLatin1Char('\n');
    for (const auto &[name, process] : children)
        fingerprintLevel(*process->Child, path + QLatin1Char('/') + name, out);
}

} // namespace

std::unique_ptr<list> GenerateModel(const GeneratedModelShape &shape)
{
    const int n = shape.ElementsPerLevel;
    // Five is the least that gives every kind an element: 2 objects, 1 switch and 2 processes. The
    // arch draws need an object and a non-object to choose from.
    if (shape.Levels < 1 || n < 5 || n > MaxElements || shape.Fanout < 1)
        throw std::invalid_argument("GenerateModel: levels >= 1, 5 <= elements per level <= 256, fanout >= 1");
    const int processes = n - n * 2 / 5 - n / 5;
    // A level can get as many children as the fanout, and each uses up one process.
    if (shape.Levels > 1 && processes < shape.Fanout)
        throw std::invalid_argument("GenerateModel: fewer processes on a level than its fanout");
    // This bound also ends the search for a free object below: while a table is left to place,
    // some level still has one.
    const int objects = shape.Levels * (n * 2 / 5);
    if (shape.DesignedTables < 0 || shape.DesignedTables > std::min(objects, MaxTableSlots))
        throw std::invalid_argument("GenerateModel: more designed tables than objects or table slots");

    Draw draw(shape.Seed);
    auto root = NewLevel(nullptr, QString());
    // Both vectors share an index: processesOf[k] holds the processes of levels[k] that have no
    // child level yet.
    std::vector<list *> levels{root.get()};
    std::vector<std::vector<body *>> processesOf{fillLevel(*root, QString(), shape, draw)};
    for (int k = 1; k < shape.Levels; ++k) {
        // With a fanout of 3, levels 1 to 3 hang under level 0 and 4 to 6 under level 1; with 1
        // the levels form a chain. The parent always exists already.
        const int parent = (k - 1) / shape.Fanout;
        std::vector<body *> &candidates = processesOf[parent];
        // A process of the parent level not yet decomposed.
        const int pick = draw.below(int(candidates.size()));
        body *process = candidates[pick];
        // Taken out so that no process gets a second child, which would replace the first. The
        // reference must not be used after the push_back below, which may move the vectors.
        candidates.erase(candidates.begin() + pick);
        process->Child = NewLevel(levels[parent], process->ID);
        process->Decomposed = 1;
        levels.push_back(process->Child.get());
        processesOf.push_back(fillLevel(*process->Child, process->ID, shape, draw));
    }

    // Designed tables, spread evenly over the levels.
    for (int t = 0; t < shape.DesignedTables; ++t) {
        for (int tried = 0;; ++tried) {
            // With 40 levels and 10 tables the search starts at levels 0, 4, 8 and so on. A level
            // without a free object passes the table to the next, from the last back to the first.
            list &level = *levels[(t * shape.Levels / std::max(shape.DesignedTables, 1) + tried) % shape.Levels];
            std::vector<body *> free;
            for (ElementSlot &slot : level.ElementSlots)
                if (slot.Used && slot.Element->Kind == Object && slot.Element->TableMade == 0)
                    free.push_back(slot.Element.get());
            if (free.empty())
                continue;
            // designTable marks the object as taken, so the next search no longer finds it.
            designTable(*free[draw.below(int(free.size()))], t + 1, shape, draw);
            break;
        }
    }
    return root;
}

ModelCounts CountModel(const list &root)
{
    ModelCounts counts;
    forEachLevel(root, [&](const list &level) {
        ++counts.Levels;
        for (const ElementSlot &slot : level.ElementSlots) {
            if (!slot.Used)
                continue;
            ++counts.Elements;
            const body &e = *slot.Element;
            if (e.TableMade != 1)
                continue;
            ++counts.Tables;
            for (int f = 0; f < e.FieldCount; ++f)
                counts.Keys += e.ForeignKeyCounts[f];
        }
        for (const Arch &a : level.ArchSlots)
            counts.Arches += a.Used ? 1 : 0;
    });
    return counts;
}

QString ModelFingerprint(const list &root)
{
    QString out;
    fingerprintLevel(root, QString(), out);
    return out;
}

QString FingerprintDigest(const QString &fingerprint)
{
    // Twelve hex digits keep 48 bits of the hash: short to print, but only the full text proves
    // two models equal.
    return QString::fromLatin1(
        QCryptographicHash::hash(fingerprint.toUtf8(), QCryptographicHash::Sha1).toHex().left(12));
}

void CreateDesignedTables(platform::Connection &connection, const list &root)
{
    platform::Query query(connection);
    // One transaction spans the tables of the whole tree; an exception on the way leaves commit
    // uncalled.
    platform::Transaction make(connection);
    forEachLevel(root, [&](const list &level) {
        for (const ElementSlot &slot : level.ElementSlots) {
            if (!slot.Used || slot.Element->TableMade != 1)
                continue;
            const body &e = *slot.Element;
            QStringList columns;
            // A field without a type becomes varchar(255). Foreign keys stay out of the statement,
            // so the order in which tables are made does not matter.
            for (int f = 0; f < e.FieldCount; ++f)
                columns << connection.quoteName(e.FieldNames[f]) + QLatin1Char(' ')
                        + (e.FieldTypes[f].isEmpty() ? QStringLiteral("varchar(255)") : e.FieldTypes[f]);
            query.SQL = QStringList{QStringLiteral("Create Table ") + connection.quoteName(e.TableName)
                + QStringLiteral(" (") + columns.join(QStringLiteral(", ")) + QLatin1Char(')')};
            query.clearParameters();
            query.ExecSQL();
        }
    });
    make.commit();
}

// Makes the database and the designed tables, without writing the models' levels or elements. The
// models share one file, so their table names must differ, which TablePrefix allows.
void CreateModelFileFor(const QString &path, std::initializer_list<const list *> models)
{
    CreateModelDatabase(path);
    platform::Connection connection;
    connection.setConnectionString(platform::Connection::connectionStringFor(path));
    connection.Open();
    for (const list *model : models)
        CreateDesignedTables(connection, *model);
}
