/*
 * Reads a BPMN 2.0 document into a new model tree and can write that tree out as a new model file.
 * The XML is parsed without its edges and handed to a one-use Importer, which indexes shapes and
 * lanes, picks one process and builds its levels recursively. On each level the elements come
 * before the arches, which find their ends through the ID maps filled on the way. A file with the
 * program's own format mark gives its arches back as stored; in others they are derived from data
 * associations and sequence flows. Content without a place in the model is gathered into a
 * message, while a broken limit throws.
 */
#include "bpmn/bpmnimport.h"

#include "bpmn/bpmnformat.h"
#include "bpmn/xmltree.h"
#include "core/error.h"
#include "core/showntext.h"
#include "database/database.h"
#include "database/serverlocation.h"
#include "storage/columns.h"
#include "storage/identifiers.h"
#include "storage/modelfilewrite.h"
#include "storage/modelrows.h"
#include "storage/reader.h"
#include "storage/schema.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRectF>
#include <QSet>

#include <cmath>
#include <vector>

using namespace bpmn;

namespace {

// Element sizes of the editor's new elements (breadth, height), for those
// the file draws nowhere.
constexpr int ProcessLength = 150, ProcessWidth = 80;
constexpr int ObjectLength = 120, ObjectWidth = 80;
constexpr int SwitchLength = 50, SwitchWidth = 100;
// An object put on a sequence flow: small, to fit between the two nodes.
constexpr int FlowObjectLength = 80, FlowObjectWidth = 40;

// Each of these becomes a process without a child level; which kind of task it was is not kept.
const QStringList taskNames = {QStringLiteral("task"), QStringLiteral("userTask"), QStringLiteral("manualTask"),
    QStringLiteral("serviceTask"), QStringLiteral("scriptTask"), QStringLiteral("sendTask"),
    QStringLiteral("receiveTask"), QStringLiteral("businessRuleTask")};
// Parts of a container or of an element that are no element of their own.
const QStringList partNames = {QStringLiteral("documentation"), QStringLiteral("extensionElements"),
    QStringLiteral("laneSet"), QStringLiteral("incoming"), QStringLiteral("outgoing"),
    QStringLiteral("ioSpecification"), QStringLiteral("property"), QStringLiteral("dataInputAssociation"),
    QStringLiteral("dataOutputAssociation"), QStringLiteral("auditing"), QStringLiteral("monitoring"),
    QStringLiteral("standardLoopCharacteristics"), QStringLiteral("multiInstanceLoopCharacteristics"),
    QStringLiteral("supports"), QStringLiteral("correlationSubscription")};
// Definitions that only other elements refer to.
const QStringList rootDefinitionNames = {QStringLiteral("documentation"), QStringLiteral("extensionElements"),
    QStringLiteral("import"), QStringLiteral("extension"), QStringLiteral("relationship"),
    QStringLiteral("itemDefinition"), QStringLiteral("message"), QStringLiteral("signal"), QStringLiteral("error"),
    QStringLiteral("escalation"), QStringLiteral("dataStore"), QStringLiteral("category"),
    QStringLiteral("resource"), QStringLiteral("interface"), QStringLiteral("endPoint"),
    QStringLiteral("partnerEntity"), QStringLiteral("partnerRole"), QStringLiteral("correlationProperty"),
    QStringLiteral("eventDefinition"), QStringLiteral("timerEventDefinition"),
    QStringLiteral("messageEventDefinition"), QStringLiteral("signalEventDefinition"),
    QStringLiteral("errorEventDefinition")};

// Pairs a model element with the XML node it came from, so that later steps can go back to the
// node's children, attributes and name for a message. It does not own the element.
struct Placed
{
    // Null in a default-made Placed, which is what a failed lookup by XML id returns.
    body *element = nullptr;
    int node = -1; // its XML element
};

// Good for one read(): the indexes, counters and left-out lists start empty and are not reset. It
// keeps only a reference to the tree, which must outlive it.
class Importer
{
public:
    Importer(const XmlTree &tree, const QString &shown) : m_tree(tree), m_shown(shown) { }

    BpmnImport read()
    {
        const XmlElement &definitions = m_tree.root();
        if (!definitions.is(ModelNs, u"definitions"))
            refuse(QStringLiteral("it is no BPMN 2.0 file: its root element is <%1> in \"%2\".")
                       .arg(platform::ShownText(definitions.name), platform::ShownText(definitions.ns)));
        // Decides between the two ways of building a level: with the mark, stored IDs, switch
        // numbers, tables and arches are read from the program's own namespace.
        m_own = definitions.hasAttribute(u"format", OwnNs);
        // Must run before any level is built: place() looks up the shapes, buildLevel() the lanes,
        // and a dataObject counts as an element only if it has a shape.
        indexDocument();

        int process = -1;
        // The process ids that pools refer to. The set has to be complete before a process is
        // chosen, hence a loop of its own over the collaborations.
        QSet<QString> pooled;
        for (int c : definitions.children) {
            const XmlElement &e = m_tree.at(c);
            if (e.ns != ModelNs)
                continue;
            if (e.name == QLatin1String("collaboration")) {
                for (int p : e.children) {
                    const XmlElement &part = m_tree.at(p);
                    if (part.is(ModelNs, u"participant")) {
                        // Reported even for the pool whose process is imported, since the pool
                        // itself has no counterpart in the model.
                        leaveOut(p);
                        pooled.insert(part.attribute(u"processRef"));
                    } else if (part.ns == ModelNs && !partNames.contains(part.name)) {
                        leaveOut(p);
                    }
                }
            }
        }
        // The process of the first pool that has one, else the first process.
        for (int c : definitions.children) {
            const XmlElement &e = m_tree.at(c);
            // The first process is taken provisionally and gives way only to a pooled one while it
            // is not pooled itself. With processes A, B and C and pools for B and C, A is taken, B
            // replaces it, and C no longer can.
            if (e.is(ModelNs, u"process") && (process < 0 || (!pooled.contains(m_tree.at(process).attribute(u"id"))
                                                                 && pooled.contains(e.attribute(u"id")))))
                process = c;
        }
        if (process < 0)
            refuse(QStringLiteral("it holds no process."));
        // Whatever else stands at the top level is reported, the processes not chosen among them.
        // Mere definitions are passed over in silence, as they draw nothing themselves.
        for (int c : definitions.children) {
            const XmlElement &e = m_tree.at(c);
            if (e.ns != ModelNs || c == process || e.name == QLatin1String("collaboration")
                || rootDefinitionNames.contains(e.name) || e.name.endsWith(QLatin1String("EventDefinition")))
                continue;
            leaveOut(c);
        }

        BpmnImport result;
        // The root level has no parent and an empty LevelID; the messages tell it from a process's
        // level by that.
        result.root = NewLevel(nullptr, QString());
        buildLevel(process, *result.root);
        // Composed last, because buildLevel() adds to the left-out lists down to the deepest
        // level.
        result.leftOut = leftOutMessage();
        return result;
    }

private:
    // Never returns, and callers count on it: place() and newArch(), for example, dereference
    // their slot right after the check that calls this.
    [[noreturn]] void refuse(const QString &why) const { throw platform::Error(NotImported(m_shown, why)); }
    // The same in the words of the newer messages.
    [[noreturn]] void decline(const QString &why) const { throw platform::Error(ImportRefusal(m_shown, why)); }

    // How a message names an element of the file.
    QString named(int node) const
    {
        const XmlElement &e = m_tree.at(node);
        QString text = QStringLiteral("the %1 \"%2\"").arg(e.name, platform::ShownText(e.attribute(u"id")));
        // Cut to 40 characters, so that a long name does not drown the message.
        if (const QString name = e.attribute(u"name"); !name.isEmpty())
            text += QStringLiteral(" (%1)").arg(name.left(40));
        return text;
    }

    // The same as the file writes it, in any language's message.
    QString tag(int node) const
    {
        const XmlElement &e = m_tree.at(node);
        return QStringLiteral("<%1 id=\"%2\"> (строка %3)")
            .arg(platform::ShownText(e.name), platform::ShownText(e.attribute(u"id")))
            .arg(e.line);
    }

    // Goes through all nodes at whatever depth, since shapes stand in diagram sections apart from
    // the elements they draw. Both maps are keyed by XML id, and a later entry for the same id
    // replaces the earlier one.
    void indexDocument()
    {
        for (int i = 0; i < m_tree.size(); ++i) {
            const XmlElement &e = m_tree.at(i);
            if (e.is(DiNs, u"BPMNShape")) {
                for (int c : e.children) {
                    const XmlElement &b = m_tree.at(c);
                    if (!b.is(DcNs, u"Bounds"))
                        continue;
                    bool ok[4];
                    const QRectF box(b.attribute(u"x").toDouble(&ok[0]), b.attribute(u"y").toDouble(&ok[1]),
                        b.attribute(u"width").toDouble(&ok[2]), b.attribute(u"height").toDouble(&ok[3]));
                    // All four numbers must parse, or the element counts as drawn nowhere and
                    // place() gives it a spot in its grid.
                    if (ok[0] && ok[1] && ok[2] && ok[3])
                        m_shapes.insert(e.attribute(u"bpmnElement"), box);
                }
            } else if (e.is(ModelNs, u"lane")) {
                // A lane inside another comes later and so wins: the innermost.
                for (int c : e.children)
                    if (m_tree.at(c).is(ModelNs, u"flowNodeRef"))
                        m_laneOf.insert(m_tree.at(c).text.trimmed(), e.attribute(u"name"));
            }
        }
    }

    void leaveOut(int node)
    {
        const XmlElement &e = m_tree.at(node);
        QString kind = e.name;
        // These two kinds get a clearer label. An ordinary subProcess on a level is imported as a
        // process, so one that arrives here from buildLevel() is triggered by an event.
        if (e.is(ModelNs, u"participant"))
            kind = QStringLiteral("participant (pool)");
        else if (e.is(ModelNs, u"subProcess"))
            kind = QStringLiteral("event subProcess");
        // An ID of megabytes is quoted as a line's worth.
        QString what = platform::ShownText(e.attribute(u"id"));
        if (const QString name = e.attribute(u"name"); !name.isEmpty())
            what += QStringLiteral(" \"%1\"").arg(platform::ShownText(name, 40));
        // With neither an id nor a name to quote, the line in the file is the only way to find the
        // element.
        if (what.isEmpty())
            what = QStringLiteral("line %1").arg(e.line);
        leaveOut(kind, what);
    }

    // Groups the items by kind. The hash has no order of its own, so m_leftOutKinds keeps the
    // kinds as they were first met.
    void leaveOut(const QString &kind, const QString &what)
    {
        // Has to be asked before the append below, because operator[] creates the missing key and
        // the kind would then never reach the ordered list.
        if (!m_leftOut.contains(kind))
            m_leftOutKinds << kind;
        m_leftOut[kind] << what;
    }

    // Empty if nothing was left out. Seven annotations read "textAnnotation ×7 (a, b, c, d, e,
    // …)", with at most five items quoted and no count for a single one.
    QString leftOutMessage() const
    {
        if (m_leftOutKinds.isEmpty())
            return QString();
        QStringList parts;
        for (const QString &kind : m_leftOutKinds) {
            const QStringList &items = m_leftOut[kind];
            QString part = kind;
            if (items.size() > 1)
                part += QStringLiteral(" ×%1").arg(items.size());
            constexpr int shown = 5;
            part += QStringLiteral(" (") + items.mid(0, shown).join(QStringLiteral(", "))
                + (items.size() > shown ? QStringLiteral(", …") : QString()) + QLatin1Char(')');
            parts << part;
        }
        return QStringLiteral("The BPMN file %1 holds what the model has no place for; it was left out: %2.")
            .arg(m_shown, parts.join(QStringLiteral("; ")));
    }

    // A text of exactly NameWidth still passes. The length is QString's, in UTF-16 units, so a
    // character outside the basic plane counts as two.
    void requireText(const QString &text, const QString &what, int node) const
    {
        if (text.size() > NameWidth)
            refuse(QStringLiteral("%1 of %2 has %3 characters; the model holds at most %4.")
                       .arg(what, named(node))
                       .arg(text.size())
                       .arg(NameWidth));
    }

    // Rounds half away from zero, so 10.5 gives 11 and -10.5 gives -11. Converting a double beyond
    // int's range is undefined in C++, so it is clamped first: 1e12 becomes INT_MAX.
    static int toInt(double v)
    {
        // The text "nan" parses as a double, and the clamp would let it through to the conversion.
        if (std::isnan(v))
            return 0;
        return int(std::clamp(std::round(v), double(INT_MIN), double(INT_MAX)));
    }

    // Empty text is no number either, so it is refused like any other bad value instead of
    // becoming 0.
    int ownInt(const XmlElement &e, QStringView name, int node) const
    {
        const QString text = e.attribute(name, OwnNs);
        bool ok = false;
        const int value = text.toInt(&ok);
        if (!ok)
            refuse(QStringLiteral("%1 holds \"%2\" as its %3, which is no whole number.")
                       .arg(named(node), platform::ShownText(text, 40), name.toString()));
        return value;
    }

    // Puts an element into the level's first free slot. The length and width passed in are
    // defaults that a shape in the file overrides. ID and names are left for the caller to fill in
    // through the returned reference.
    body &place(list &level, int node, ElementKind kind, int length, int width)
    {
        const auto slot = FirstFreeSlot(level);
        if (!slot)
            refuse(QStringLiteral("%1 holds more than %2 elements; %3 does not fit.")
                       .arg(levelName(level))
                       .arg(MaxElements)
                       .arg(named(node)));
        // Counted only once a slot is found, so a full level is reported as such before the limit
        // for the whole model is looked at.
        counted(level, node);
        const XmlElement &e = m_tree.at(node);
        int x, y;
        // The shape is found by XML id alone, so it does not matter which diagram of the file
        // draws the element.
        if (const auto box = m_shapes.constFind(e.attribute(u"id")); box != m_shapes.cend()) {
            x = toInt(box->x());
            y = toInt(box->y());
            length = toInt(box->width());
            width = toInt(box->height());
        } else {
            // Drawn nowhere: in rows of five.
            const int k = m_unplaced[&level]++;
            // The count k runs per level from 0. The eighth such element has k = 7, which is
            // column 2 of row 1: x = 400, y = 160.
            x = 20 + (k % 5) * 190;
            y = 20 + (k / 5) * 140;
        }
        body &b = PlaceElement(level, *slot, x, y, length, width, kind);
        b.Selected = 0;
        return b;
    }

    // One more element in all: a load reads at most MaxStoredRows.
    void counted(const list &level, int node)
    {
        // Runs through all levels and includes the objects that flowArches() adds. Exactly
        // MaxStoredRows elements still pass.
        if (++m_elements > MaxStoredRows)
            decline(QStringLiteral("в нём больше %1 элементов, а модель читает не больше; лишний — %2 %3.")
                        .arg(MaxStoredRows)
                        .arg(tag(node), levelWhere(level)));
    }

    // Where a level is, in the words of the newer messages.
    static QString levelWhere(const list &level)
    {
        return level.LevelID.isEmpty() ? QStringLiteral("на корневом уровне")
                                       : QStringLiteral("на уровне процесса ") + level.LevelID;
    }

    static QString levelName(const list &level)
    {
        return level.LevelID.isEmpty() ? QStringLiteral("the root level")
                                       : QStringLiteral("the level of process ") + level.LevelID;
    }

    static QString childText(const XmlElement &e, const XmlTree &tree, QStringView name)
    {
        // The first child of that name wins, and with none the result is an empty string.
        for (int c : e.children)
            if (tree.at(c).is(ModelNs, name))
                return tree.at(c).text;
        return QString();
    }

    // Fills one level from the children of a process or subProcess element and calls itself for
    // each decomposed process. Elements are placed in document order first. Arches follow in a
    // second step, because one may name an element that stands further down in the file.
    void buildLevel(int container, list &level)
    {
        const QString &levelId = level.LevelID;
        // Both maps belong to this one level, so an arch, a flow or an association cannot join
        // elements of different levels. byStoredId is filled only for a file of the program's own.
        QHash<QString, Placed> byXmlId;
        QHash<QString, body *> byStoredId;
        std::vector<int> flows;
        std::vector<Placed> processes, switches;
        int processCount = 0, objectCount = 0, switchCount = 0;

        for (int node : m_tree.at(container).children) {
            const XmlElement &e = m_tree.at(node);
            if (e.ns != ModelNs || partNames.contains(e.name))
                continue;
            const QString id = e.attribute(u"id");
            const QString name = e.attribute(u"name");
            // An event sub-process fails this test, matches no later branch and ends up in
            // leaveOut().
            const bool sub = e.name == QLatin1String("subProcess") && e.attribute(u"triggeredByEvent") != QLatin1String("true");
            if (taskNames.contains(e.name) || sub) {
                body &p = place(level, node, Process, ProcessLength, ProcessWidth);
                // IDs are numbered afresh in document order, each kind by itself. Processes stored
                // under the numbers 1 and 3 come back as 1 and 2, which is why arches are resolved
                // through byStoredId and not through the new ID.
                p.ID = ElementID(levelId, ++processCount);
                p.LowerName = name;
                p.UpperName = m_laneOf.value(id);
                // The lane names the person responsible. Only in the program's own files does the
                // documentation stand in for a missing lane; elsewhere it may hold any prose.
                if (p.UpperName.isEmpty() && m_own)
                    p.UpperName = childText(e, m_tree, u"documentation");
                requireText(p.LowerName, QStringLiteral("the name"), node);
                requireText(p.UpperName, QStringLiteral("the person responsible (its lane)"), node);
                byXmlId.insert(id, {&p, node});
                processes.push_back({&p, node});
                if (m_own)
                    byStoredId.insert(e.attribute(u"id", OwnNs), &p);
                if (sub) {
                    // The child level takes the new ID, so the numbers of everything below it
                    // follow the renumbering.
                    p.Child = NewLevel(&level, p.ID);
                    p.Decomposed = 1;
                    buildLevel(node, *p.Child);
                }
            } else if (e.name == QLatin1String("dataObjectReference")
                || (e.name == QLatin1String("dataObject") && m_shapes.contains(id))) {
                // A dataObjectReference is what a diagram normally shows. A plain dataObject is
                // taken only if it has a shape; otherwise it would appear a second time beside its
                // reference.
                body &o = place(level, node, Object, ObjectLength, ObjectWidth);
                o.ID = ElementID(levelId, ++objectCount);
                o.UpperName = name;
                requireText(o.UpperName, QStringLiteral("the name"), node);
                if (m_own) {
                    byStoredId.insert(e.attribute(u"id", OwnNs), &o);
                    o.LowerName = e.attribute(u"lowerName", OwnNs);
                    requireText(o.LowerName, QStringLiteral("the lower name"), node);
                    if (e.hasAttribute(u"table", OwnNs))
                        readTable(o, node);
                }
                byXmlId.insert(id, {&o, node});
            } else if (e.name == QLatin1String("exclusiveGateway")) {
                body &s = place(level, node, Switch, SwitchLength, SwitchWidth);
                s.ID = StoredID(Switch, ++switchCount, levelId);
                s.UpperName = name;
                requireText(s.UpperName, QStringLiteral("the name"), node);
                if (m_own) {
                    byStoredId.insert(e.attribute(u"id", OwnNs), &s);
                    s.LowerName = e.attribute(u"lowerName", OwnNs);
                    requireText(s.LowerName, QStringLiteral("the lower name"), node);
                    // The sign tells the direction, positive for a split and negative for a join,
                    // and the absolute value is the number of alternatives. For other files
                    // flowArches() works it out once the flows are counted.
                    s.SwitchNum = ownInt(e, u"switchNum", node);
                    requireSwitchNum(s.SwitchNum, node);
                }
                byXmlId.insert(id, {&s, node});
                switches.push_back({&s, node});
            } else if (e.name == QLatin1String("sequenceFlow")) {
                // Only noted here, since either end may not have been placed yet.
                flows.push_back(node);
            } else if (e.name != QLatin1String("dataObject")) {
                leaveOut(node);
            }
        }

        // The sequence flows of such a file were themselves derived from its arches. Reading both
        // would add an extra object and two more arches for each flow, so the collected flows are
        // dropped here.
        if (m_own) {
            ownArches(container, level, byStoredId);
            return;
        }
        dataAssociations(level, processes, byXmlId);
        // Takes objectCount by reference, so that the objects it adds are numbered on from those
        // already placed.
        flowArches(level, flows, switches, byXmlId, objectCount);
    }

    void requireSwitchNum(int switchNum, int node) const
    {
        // The number may come straight from the file. The message widens it to 64 bits before
        // qAbs, because the absolute value of INT_MIN does not fit an int.
        if (!AlternativesFit(switchNum))
            refuse(QStringLiteral("%1 has %2 alternatives; a switch is drawn with at most %3.")
                       .arg(named(node))
                       .arg(qAbs(qint64(switchNum)))
                       .arg(MaxSwitchAlternatives));
    }

    // Called when the table attribute is present, even if its text is empty. Fields and their
    // foreign keys are then read from the object's extensionElements, in file order.
    void readTable(body &o, int node)
    {
        const XmlElement &e = m_tree.at(node);
        o.TableMade = 1;
        o.TableName = e.attribute(u"table", OwnNs);
        requireText(o.TableName, QStringLiteral("the table name"), node);
        if (IsReservedTableName(o.TableName))
            decline(QStringLiteral("таблица объекта %1 названа «%2», а это имя модель держит для себя.")
                        .arg(tag(node), platform::ShownText(o.TableName)));
        // Counts the designed tables of all levels together, not those of one level.
        if (++m_tableCount > MaxTableSlots)
            refuse(QStringLiteral("it has more than %1 objects with a designed table; %2 is one too many.")
                       .arg(MaxTableSlots)
                       .arg(named(node)));
        for (int c : e.children) {
            if (!m_tree.at(c).is(ModelNs, u"extensionElements"))
                continue;
            for (int f : m_tree.at(c).children) {
                const XmlElement &field = m_tree.at(f);
                if (!field.is(OwnNs, u"field"))
                    continue;
                // The limit is checked before the count goes up, which keeps the index i inside
                // the field arrays. The foreign keys below are guarded in the same way.
                if (o.FieldCount >= MaxFields)
                    refuse(QStringLiteral("the table of %1 has more than %2 fields.").arg(named(node)).arg(MaxFields));
                const int i = o.FieldCount++;
                o.FieldNames[i] = field.attribute(u"name");
                requireText(o.FieldNames[i], QStringLiteral("a field name"), node);
                // The engines tell columns apart without letter case.
                for (int j = 0; j < i; ++j)
                    if (o.FieldNames[j].compare(o.FieldNames[i], Qt::CaseInsensitive) == 0)
                        decline(QStringLiteral("в таблице «%1» объекта %2 два поля с именем «%3».")
                                    .arg(platform::ShownText(o.TableName), tag(node),
                                        platform::ShownText(o.FieldNames[i])));
                for (int k : field.children) {
                    if (!m_tree.at(k).is(OwnNs, u"key"))
                        continue;
                    if (o.ForeignKeyCounts[i] >= MaxForeignKeys)
                        refuse(QStringLiteral("the field \"%1\" of %2 has more than %3 foreign keys.")
                                   .arg(o.FieldNames[i], named(node))
                                   .arg(MaxForeignKeys));
                    o.ForeignKeys[i][o.ForeignKeyCounts[i]++] = m_tree.at(k).text;
                    requireText(m_tree.at(k).text, QStringLiteral("a foreign key"), node);
                }
            }
        }
    }

    // Takes the level's first free arch slot and sets its two ends, leaving the shifts to the
    // caller. The node serves only to name the culprit in a message.
    Arch &newArch(list &level, body *first, body *second, int node)
    {
        const auto a = FirstFreeArch(level);
        if (!a)
            refuse(QStringLiteral("%1 holds more than %2 arches; %3 does not fit.")
                       .arg(levelName(level))
                       .arg(MaxArches)
                       .arg(named(node)));
        if (++m_arches > MaxStoredRows)
            decline(QStringLiteral("в нём больше %1 дуг, а модель читает не больше; лишняя — дуга %2 %3.")
                        .arg(MaxStoredRows)
                        .arg(tag(node), levelWhere(level)));
        Arch &arch = level.ArchSlots[*a];
        arch.Used = 1;
        arch.First = first;
        arch.Second = second;
        return arch;
    }

    // The arches as this program wrote them, in their order.
    void ownArches(int container, list &level, const QHash<QString, body *> &byStoredId)
    {
        for (int c : m_tree.at(container).children) {
            if (!m_tree.at(c).is(ModelNs, u"extensionElements"))
                continue;
            for (int a : m_tree.at(c).children) {
                const XmlElement &e = m_tree.at(a);
                if (!e.is(OwnNs, u"arch"))
                    continue;
                // The file names the ends by stored ID, which may differ from the ID the element
                // has just been given.
                body *first = byStoredId.value(e.attribute(u"first"));
                body *second = byStoredId.value(e.attribute(u"second"));
                // An arch with an unknown end is dropped and reported, and the import goes on. One
                // between the wrong kinds of element, below, stops it.
                if (!first || !second) {
                    leaveOut(QStringLiteral("arch naming no element"),
                        QStringLiteral("%1 → %2").arg(platform::ShownText(e.attribute(u"first")),
                            platform::ShownText(e.attribute(u"second"))));
                    continue;
                }
                // A load keeps no other arch: written, it would be lost.
                if (!ArchJoins(first->Kind, second->Kind))
                    decline(QStringLiteral("дуга %1 → %2 %3 идёт от элемента вида «%4» к элементу вида «%5», а дуга "
                                           "модели соединяет объект с процессом или переключателем.")
                                .arg(platform::ShownText(e.attribute(u"first")),
                                    platform::ShownText(e.attribute(u"second")), levelWhere(level),
                                    KindName(first->Kind), KindName(second->Kind)));
                Arch &arch = newArch(level, first, second, container);
                // Unlike ownInt(), this reads attributes without a namespace, since the arch
                // element itself is in the program's own. The message names the level instead of
                // an element.
                const auto shift = [&](QStringView name) {
                    bool ok = false;
                    const int v = e.attribute(name).toInt(&ok);
                    if (!ok)
                        refuse(QStringLiteral("an arch of %1 holds \"%2\" as its %3, which is no whole number.")
                                   .arg(levelName(level), platform::ShownText(e.attribute(name), 40), name.toString()));
                    return v;
                };
                arch.FirstShiftX = shift(u"firstShiftX");
                arch.FirstShiftY = shift(u"firstShiftY");
                arch.SecondShiftX = shift(u"secondShiftX");
                arch.SecondShiftY = shift(u"secondShiftY");
            }
        }
    }

    // One association may hold several references, so all are collected. They are trimmed because
    // line breaks and indentation around the id are part of the XML text.
    QStringList refs(const XmlElement &e, QStringView name) const
    {
        QStringList list;
        for (int c : e.children)
            if (m_tree.at(c).is(ModelNs, name))
                list << m_tree.at(c).text.trimmed();
        return list;
    }

    // In BPMN an input association names the data as its source and an output association names it
    // as its target. The arch accordingly runs from object to process or from process to object.
    void dataAssociations(list &level, const std::vector<Placed> &processes, const QHash<QString, Placed> &byXmlId)
    {
        for (const Placed &p : processes) {
            for (int c : m_tree.at(p.node).children) {
                const XmlElement &a = m_tree.at(c);
                const bool input = a.is(ModelNs, u"dataInputAssociation");
                if (!input && !a.is(ModelNs, u"dataOutputAssociation"))
                    continue;
                for (const QString &ref : refs(a, input ? u"sourceRef" : u"targetRef")) {
                    const Placed object = byXmlId.value(ref);
                    // A reference may also point to something that is no object of this level,
                    // such as a property of the task. Such a reference is passed over without a
                    // report.
                    if (!object.element || object.element->Kind != Object)
                        continue;
                    if (input)
                        newArch(level, object.element, p.element, c);
                    else
                        newArch(level, p.element, object.element, c);
                }
            }
        }
    }

    // A flow between two nodes becomes an object between them, named by the
    // flow, and two arches: an arch always has an object at one end.
    void flowArches(list &level, const std::vector<int> &flows, const std::vector<Placed> &switches,
        const QHash<QString, Placed> &byXmlId, int &objectCount)
    {
        // Holds a flow until its arches can be made. Their shifts depend on each switch's number
        // of alternatives, and that is known only after all flows have been counted.
        struct Joined
        {
            body *from, *to, *via;
            int node;
        };
        std::vector<Joined> joined;
        QHash<const body *, int> outs, ins;
        for (int node : flows) {
            const XmlElement &f = m_tree.at(node);
            const Placed from = byXmlId.value(f.attribute(u"sourceRef"));
            const Placed to = byXmlId.value(f.attribute(u"targetRef"));
            // A flow from or to something that was left out, a start event for instance, finds no
            // element here and is left out as well.
            if (!from.element || !to.element || from.element->Kind == Object || to.element->Kind == Object) {
                leaveOut(node);
                continue;
            }
            const QString name = f.attribute(u"name");
            requireText(name, QStringLiteral("the name"), node);
            // Halfway between the two ends.
            const qint64 x = (qint64(from.element->X) + from.element->Length + to.element->X) / 2;
            // The sums are 64-bit because toInt() lets coordinates reach the limits of int. With
            // ends at Y 100 and 200, both 80 wide, the middle is (100 + 40 + 200 + 40) / 2 = 190.
            const qint64 y = (qint64(from.element->Y) + from.element->Width / 2 + to.element->Y + to.element->Width / 2) / 2;
            const auto slot = FirstFreeSlot(level);
            if (!slot)
                refuse(QStringLiteral("%1 holds more than %2 elements with an object on each sequence flow; %3 does "
                                      "not fit.")
                           .arg(levelName(level))
                           .arg(MaxElements)
                           .arg(named(node)));
            counted(level, node);
            // Half the object's size is taken off to centre it. Between a process at X 100 of
            // length 150 and one at X 350, x is 300 and the object runs from 260 to 340, inside
            // the gap of 250 to 350.
            body &o = PlaceElement(level, *slot, toInt(double(x - FlowObjectLength / 2)),
                toInt(double(y - FlowObjectWidth / 2)), FlowObjectLength, FlowObjectWidth, Object);
            o.Selected = 0;
            o.ID = ElementID(level.LevelID, ++objectCount);
            o.UpperName = name;
            joined.push_back({from.element, to.element, &o, node});
            // Kept for processes too, though only the counts at switches are looked up afterwards.
            ++outs[from.element];
            ++ins[to.element];
        }
        // A gateway splits when more flows leave it than come in.
        for (const Placed &s : switches) {
            const XmlElement &e = m_tree.at(s.node);
            const int in = ins.value(s.element), out = outs.value(s.element);
            const QString direction = e.attribute(u"gatewayDirection");
            // A stated Converging or Diverging outweighs the counts. With any other value more
            // flows in than out make a join, and a tie makes a split.
            const bool join = direction == QLatin1String("Converging")
                || (direction != QLatin1String("Diverging") && in > out);
            // Three flows in and one out give -3. A switch gets at least two alternatives, so one
            // flow in and one out give 2.
            s.element->SwitchNum = join ? -std::max(2, in) : std::max(2, out);
            requireSwitchNum(s.element->SwitchNum, s.node);
        }
        // An arch at a switch ends on one of its marks, one mark per flow.
        QHash<const body *, int> outMark, inMark;
        // The second pass, now that each SwitchNum is final. The counters hand out the marks of a
        // switch in the order of the flows in the file.
        for (const Joined &j : joined) {
            Arch &first = newArch(level, j.from, j.via, j.node);
            if (j.from->Kind == Switch) {
                const int n = qAbs(j.from->SwitchNum);
                const int k = outMark[j.from]++;
                first.FirstShiftX = 2 * Spacing;
                // On the side with the alternatives the marks lie four Spacings apart, evenly
                // about 0: n = 3 gives -4, 0 and 4 Spacings, n = 2 gives -2 and 2. The other side
                // has a single mark at 0. The min() keeps k on the last mark.
                first.FirstShiftY = j.from->SwitchNum > 0 ? (4 * std::min(k, n - 1) + 2 - 2 * n) * Spacing : 0;
            }
            Arch &second = newArch(level, j.via, j.to, j.node);
            if (j.to->Kind == Switch) {
                const int n = qAbs(j.to->SwitchNum);
                const int k = inMark[j.to]++;
                // The mirror image of the case above: flows arrive at the opposite side, and here
                // it is a join, with its negative number, that spreads them over its marks.
                second.SecondShiftX = -2 * Spacing;
                second.SecondShiftY = j.to->SwitchNum < 0 ? (4 * std::min(k, n - 1) + 2 - 2 * n) * Spacing : 0;
            }
        }
    }

    const XmlTree &m_tree;
    QString m_shown;
    bool m_own = false;
    // From an element's XML id to its box as drawn.
    QHash<QString, QRectF> m_shapes;
    // From a flow node's XML id to the name of its lane.
    QHash<QString, QString> m_laneOf;
    // How many elements without a shape each level has so far. The level's address serves only as
    // the key.
    QHash<const list *, int> m_unplaced;
    QStringList m_leftOutKinds;
    QHash<QString, QStringList> m_leftOut;
    int m_tableCount = 0;
    // In all, as they are placed.
    qint64 m_elements = 0;
    qint64 m_arches = 0;
};

} // namespace

namespace {

// Where the edges of a diagram run is never read: an arch runs where its
// ends are.
bool skipped(QStringView ns, QStringView name)
{
    return name == QLatin1String("BPMNEdge") && ns == DiNs;
}

} // namespace

// The tree lives only for this call, so the result must not refer back to it. shownName is what
// the messages call the data.
BpmnImport ReadBpmnData(const QByteArray &data, const QString &shownName)
{
    const XmlTree tree = XmlTree::fromData(data, shownName, skipped);
    return Importer(tree, shownName).read();
}

BpmnImport ReadBpmnFile(const QString &path)
{
    const XmlTree tree = XmlTree::fromFile(path, skipped);
    return Importer(tree, QDir::toNativeSeparators(path)).read();
}

// Returns the message about what was left out, empty if nothing was. The arguments and the target
// are checked before the BPMN file is read, so a wrong target fails early.
QString ImportBpmnFile(const QString &bpmnFile, const QString &modelFile, const std::function<void()> &parsed)
{
    if (bpmnFile.isEmpty())
        throw platform::Error(QStringLiteral("Модель не импортирована: не назван файл BPMN, из которого её читать."));
    const QString shown = QDir::toNativeSeparators(bpmnFile);
    if (modelFile.isEmpty())
        throw platform::Error(ImportRefusal(shown, QStringLiteral("не назван файл модели, в который её писать.")));
    if (platform::ServerLocation::isServerUrl(modelFile))
        throw platform::Error(NotImported(shown,
            QStringLiteral("an import writes a new model file, and %1 is a server.").arg(modelFile)));
    const QFileInfo target(modelFile);
    // exists() follows a symbolic link and is false for one whose target is gone, so links are
    // asked about separately.
    if (target.exists() || target.isSymLink())
        throw platform::Error(NotImported(shown,
            QStringLiteral("%1 exists; an import writes a new model file and never writes over one.")
                .arg(QDir::toNativeSeparators(modelFile))));
    BpmnImport imported = ReadBpmnFile(bpmnFile);
    // Called once, after the whole file has been read and before anything is written; the callback
    // may be empty.
    if (parsed)
        parsed();
    ModelRows rows;
    // A text or number too large for its column surfaces here, and is rethrown so that the message
    // names the BPMN file.
    try {
        rows = CollectModelRows(*imported.root);
    } catch (const ColumnSizeError &e) {
        throw platform::Error(NotImported(shown, e.fact() + QLatin1Char('.')));
    }
    // The designed tables, by their fields' names, go into the model's
    // transaction: one by one, each would be a write of its own to the disk.
    std::vector<DesignedColumns> tables;
    // Leaves rows.tables empty, so the designed tables reach the file only through the callback
    // below.
    std::swap(tables, rows.tables);
    ModelFileSeed seed;
    // The name was free before the file was read; a file that took it
    // meanwhile stays as it is.
    seed.keepExisting = true;
    // The callback captures tables by reference, which holds because WriteModelFile() is called
    // before this function's locals go.
    seed.alsoWrite = [&tables](platform::Connection &, platform::Query &query) {
        QSet<QString> made;
        for (const DesignedColumns &table : tables) {
            // Objects may share a table name. The first with fields defines the table, and later
            // ones that differ only in letter case or not at all are passed over. An object
            // without fields does not claim the name.
            if (table.fields.isEmpty() || made.contains(table.table.toLower()))
                continue;
            made.insert(table.table.toLower());
            CreateColumnOnlyTable(query, table);
        }
    };
    WriteModelFile(modelFile, rows, seed);
    return imported.leftOut;
}
