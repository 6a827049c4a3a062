/*
 * Turns a model, a tree of levels, into one BPMN XML document and saves it to a file. The work has
 * two passes over shared per-level records. The first walks the tree, checks the texts, fixes the
 * IDs and derives the flows and associations; the second streams the XML from those records, so it
 * must not start before the first is done. The XML holds the root process with its sub-processes
 * nested inside it, followed by one diagram for each level. Saving builds the whole document in
 * memory before it opens the file, so a refused text leaves the target untouched.
 */
#include "bpmn/bpmnexport.h"

#include "bpmn/bpmnformat.h"
#include "core/error.h"
#include "core/writefailure.h"
#include "model/geometry.h"
#include "model/levelcaption.h"
#include "model/model.h"
#include "storage/identifiers.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QXmlStreamWriter>

#include <vector>

using namespace bpmn;

namespace {

// A level as the document names it.
struct LevelInfo
{
    // Borrowed from the caller's tree, which has to stay alive and unchanged while the document is
    // written.
    const list *level = nullptr;
    QString path; // of its stored IDs; empty for the root
    // Part of the IDs of this level's flows, associations, lanes, diagram and plane. Slot numbers
    // and counters start afresh on each level, so the key has to tell levels apart.
    QString key;
    QString container; // XML id of the process or sub-process it is
    // Both arrays go by slot and stay empty for an unused one. The stored ID is written as an
    // attribute in the program's own namespace and names the ends of arches; the XML ID made from
    // it is what BPMN references use.
    std::array<QString, MaxElements> stored;
    std::array<QString, MaxElements> xml;
    // A path node -> object -> node of the flow of work.
    struct Flow
    {
        QString id;
        // The slot in via is the object's; its upper name becomes the name of the sequence flow.
        int from, via, to; // slots
        // These point into the level's own arch slots and are read again when the flow's edge is
        // drawn.
        const Arch *in, *out;
    };
    // Filled in the order of the objects' slots. The position in this list, counted from 1, gives
    // the flow its ID.
    std::vector<Flow> flows;
    // The data association an arch between an object and a process is.
    std::array<QString, MaxArches> association;
    // Flow IDs by node slot. Each flow is entered at both of its ends, so the references a node
    // lists agree with the sequence flows written later.
    std::array<QStringList, MaxElements> incoming, outgoing;
    // The people responsible, each with the processes they hold.
    QStringList persons;
    // Runs parallel to persons: entry p holds the XML IDs of the processes of person p, so both
    // must grow together.
    std::vector<QStringList> personNodes;
};

// Tells the ends a sequence flow may have from the objects, which are only passed through on the
// way.
bool isNode(const body &e)
{
    return e.Kind == Process || e.Kind == Switch;
}

// XML 1.0 carries no control character but tab and line ends, and no
// unpaired surrogate.
void requireXmlText(const QString &text, const QString &what)
{
    // Walks UTF-16 units, not characters. A high surrogate followed by a low one is accepted as a
    // pair, and the extra step skips the low half, which would otherwise be taken for an unpaired
    // one.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        bool bad = (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF;
        if (QChar::isHighSurrogate(c)) {
            bad = i + 1 >= text.size() || !text[i + 1].isLowSurrogate();
            ++i;
        } else if (QChar::isLowSurrogate(c)) {
            bad = true;
        }
        // The code is padded to four hex digits, so a vertical tab is reported as U+000B. Both
        // arguments go in with one call, so a percent sign and digit inside the first are not
        // taken for a place to fill.
        if (bad)
            throw platform::Error(QStringLiteral("The model was not exported as BPMN: %1 holds the character U+%2, "
                                                 "which an XML file cannot carry.")
                                      .arg(what, QString::number(c, 16).toUpper().rightJustified(4, QLatin1Char('0'))));
    }
}

// Good for one document: the levels pile up in the members and are not cleared, so a second run
// would still find the first run's root in front.
class Writer
{
public:
    // Collecting comes first because the writing methods look up IDs, flows and child levels
    // there. A text that XML cannot carry throws during collecting, before any output is begun.
    QByteArray write(const list &root)
    {
        collect(root, QString());
        QByteArray out;
        m_w = std::make_unique<QXmlStreamWriter>(&out);
        QXmlStreamWriter &w = *m_w;
        w.setAutoFormatting(true);
        w.setAutoFormattingIndent(1);
        w.writeStartDocument();
        // Declared before the first element is opened, the namespaces land on the root element, so
        // the whole document shares these prefixes.
        w.writeNamespace(ModelNs, QStringLiteral("bpmn"));
        w.writeNamespace(DiNs, QStringLiteral("bpmndi"));
        w.writeNamespace(DcNs, QStringLiteral("dc"));
        w.writeNamespace(DdiNs, QStringLiteral("di"));
        w.writeNamespace(OwnNs, QStringLiteral("pm"));
        w.writeStartElement(ModelNs, QStringLiteral("definitions"));
        w.writeAttribute(QStringLiteral("id"), QStringLiteral("Definitions_procmodeler"));
        w.writeAttribute(QStringLiteral("targetNamespace"), QStringLiteral("urn:procmodeler:model"));
        w.writeAttribute(QStringLiteral("exporter"), QStringLiteral("procmodeler"));
        w.writeAttribute(OwnNs, QStringLiteral("format"), QStringLiteral("1"));

        // The root is in front because a level is entered before its children. The reference stays
        // good since no level is added after collecting.
        const LevelInfo &top = m_levels.front();
        w.writeStartElement(ModelNs, QStringLiteral("process"));
        w.writeAttribute(QStringLiteral("id"), top.container);
        w.writeAttribute(QStringLiteral("name"), LevelCaption(root));
        w.writeAttribute(QStringLiteral("isExecutable"), QStringLiteral("false"));
        // The arches go into an extension element, which BPMN expects ahead of the lanes and flow
        // elements of a process.
        writeArches(0);
        writeContent(0);
        w.writeEndElement();

        // Diagrams are siblings of the root process, not nested like the sub-processes, and BPMN
        // puts them after it.
        for (size_t i = 0; i < m_levels.size(); ++i)
            writeDiagram(i);
        w.writeEndElement();
        w.writeEndDocument();
        return out;
    }

private:
    // Goes through the tree depth first. If the root has two decomposed processes and the first
    // has one of its own, the root is 0, the first child 1, its child 2 and the second child 3.
    void collect(const list &level, const QString &path)
    {
        // The index is kept instead of a reference, because adding a level may move the whole
        // vector.
        const size_t index = m_levels.size();
        m_index.insert(&level, index);
        m_levels.emplace_back();
        {
            LevelInfo &info = m_levels.back();
            info.level = &level;
            info.path = path;
            info.key = LevelKey(path);
            // A child level is its process: the process's stored ID is the level's
            // path and the process letter.
            info.container = path.isEmpty() ? QStringLiteral("Process_0") : XmlId(path + QChar(0x043F));
        }
        // The same ordinals serve the stored IDs and, further down, the paths of the child levels,
        // so a child's path matches the process it belongs to.
        const auto ordinals = KindOrdinals(level);
        for (int i = 0; i < MaxElements; ++i) {
            const ElementSlot &slot = level.ElementSlots[i];
            if (!slot.Used)
                continue;
            LevelInfo &info = m_levels[index];
            const body &e = *slot.Element;
            info.stored[i] = StoredID(e.Kind, ordinals[i], path);
            info.xml[i] = XmlId(info.stored[i]);
            checkTexts(e, info.stored[i]);
            // Groups processes by the exact upper name, in order of first appearance. With "A",
            // "B" and "A" in slots 0, 3 and 5, the persons are A and B, and A holds slots 0 and 5.
            // A process without an upper name is in no lane.
            if (e.Kind == Process && !e.UpperName.isEmpty()) {
                qsizetype p = info.persons.indexOf(e.UpperName);
                if (p < 0) {
                    p = info.persons.size();
                    info.persons << e.UpperName;
                    info.personNodes.emplace_back();
                }
                info.personNodes[size_t(p)] << info.xml[i];
            }
        }
        // Which slot each element is in; a shared helper counts them the same.
        QHash<const body *, int> slotOf;
        // Arches refer to their elements by address, while the records go by slot; this map leads
        // from one to the other.
        for (int i = 0; i < MaxElements; ++i)
            if (level.ElementSlots[i].Used)
                slotOf.insert(level.ElementSlots[i].Element.get(), i);
        {
            LevelInfo &info = m_levels[index];
            for (int a = 0; a < MaxArches; ++a) {
                const Arch &arch = level.ArchSlots[a];
                if (!arch.Used)
                    continue;
                // Only arches between an object and a process become data associations. For
                // others, such as those at a switch, the entry stays empty, and the writing code
                // takes empty to mean there is no association.
                const bool objectToProcess = arch.First->Kind == Object && arch.Second->Kind == Process;
                const bool processToObject = arch.First->Kind == Process && arch.Second->Kind == Object;
                if (objectToProcess || processToObject)
                    info.association[a] = QStringLiteral("Association_%1_%2").arg(info.key).arg(a);
            }
            // Every path node -> object -> node, object by object.
            for (int o = 0; o < MaxElements; ++o) {
                // Every arch into the object is paired with every arch out of it: two in and three
                // out give six flows. An object with arches on one side only gives none.
                const ElementSlot &slot = level.ElementSlots[o];
                if (!slot.Used || slot.Element->Kind != Object)
                    continue;
                const body *object = slot.Element.get();
                for (const Arch &in : level.ArchSlots) {
                    if (!in.Used || in.Second != object || !isNode(*in.First))
                        continue;
                    for (const Arch &out : level.ArchSlots) {
                        if (!out.Used || out.First != object || !isNode(*out.Second))
                            continue;
                        // The number is taken before the flow is added, so the first one on a
                        // level ends in 1.
                        LevelInfo::Flow flow{QStringLiteral("Flow_%1_%2").arg(info.key).arg(info.flows.size() + 1),
                            slotOf.value(in.First), o, slotOf.value(out.Second), &in, &out};
                        info.outgoing[flow.from] << flow.id;
                        info.incoming[flow.to] << flow.id;
                        info.flows.push_back(flow);
                    }
                }
            }
        }
        // Recursion comes last, when no reference into the levels is held any more. The test for a
        // child level must stay the same as in writeElement, which looks up the index of each
        // child recorded here.
        for (int i = 0; i < MaxElements; ++i) {
            const ElementSlot &slot = level.ElementSlots[i];
            if (slot.Used && slot.Element->Kind == Process && slot.Element->Decomposed == 1 && slot.Element->Child)
                collect(*slot.Element->Child, ElementID(path, ordinals[i]));
        }
    }

    // Throws at the first bad text, naming the part and the element's stored ID. Table texts are
    // checked only when a table was made, which is also the condition for writing them; a text
    // newly added to the output needs a check here too.
    static void checkTexts(const body &e, const QString &stored)
    {
        const QString of = QStringLiteral(" of ") + stored;
        requireXmlText(e.UpperName, QStringLiteral("the upper name") + of);
        requireXmlText(e.LowerName, QStringLiteral("the lower name") + of);
        if (e.TableMade != 1)
            return;
        requireXmlText(e.TableName, QStringLiteral("the table name") + of);
        for (int f = 0; f < e.FieldCount; ++f) {
            requireXmlText(e.FieldNames[f], QStringLiteral("a field name") + of);
            for (int k = 0; k < e.ForeignKeyCounts[f]; ++k)
                requireXmlText(e.ForeignKeys[f][k], QStringLiteral("a foreign key") + of);
        }
    }

    // A text element whose carriage returns survive: a reader turns a bare
    // one into a line feed, so it goes as a character reference.
    void textElement(QLatin1StringView ns, const QString &name, const QString &text)
    {
        // Splitting leaves one part more than there are carriage returns, and a reference goes
        // before each part but the first. "a\rb" becomes a&#13;b, and a lone "\r" gives two empty
        // parts with one reference between them.
        QXmlStreamWriter &w = *m_w;
        w.writeStartElement(ns, name);
        const QStringList parts = text.split(QLatin1Char('\r'));
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (i > 0)
                w.writeEntityReference(QStringLiteral("#13"));
            if (!parts[i].isEmpty())
                w.writeCharacters(parts[i]);
        }
        w.writeEndElement();
    }

    // Leaves the attribute out when the value is empty, so an unnamed element carries no name at
    // all.
    void attribute(const QString &name, const QString &value)
    {
        if (!value.isEmpty())
            m_w->writeAttribute(name, value);
    }

    // The level's arches as they are, in slot order: what BPMN shows of them
    // is derived and cannot give them back.
    void writeArches(size_t index)
    {
        // An arch is written by the stored IDs of its two ends and its four shifts. A level
        // without arches gets no extension element, not an empty one.
        const LevelInfo &info = m_levels[index];
        bool any = false;
        for (const Arch &arch : info.level->ArchSlots)
            any = any || arch.Used;
        if (!any)
            return;
        QXmlStreamWriter &w = *m_w;
        QHash<const body *, int> slotOf;
        for (int i = 0; i < MaxElements; ++i)
            if (info.level->ElementSlots[i].Used)
                slotOf.insert(info.level->ElementSlots[i].Element.get(), i);
        w.writeStartElement(ModelNs, QStringLiteral("extensionElements"));
        for (const Arch &arch : info.level->ArchSlots) {
            if (!arch.Used)
                continue;
            w.writeEmptyElement(OwnNs, QStringLiteral("arch"));
            w.writeAttribute(QStringLiteral("first"), info.stored[slotOf.value(arch.First)]);
            w.writeAttribute(QStringLiteral("second"), info.stored[slotOf.value(arch.Second)]);
            w.writeAttribute(QStringLiteral("firstShiftX"), QString::number(arch.FirstShiftX));
            w.writeAttribute(QStringLiteral("firstShiftY"), QString::number(arch.FirstShiftY));
            w.writeAttribute(QStringLiteral("secondShiftX"), QString::number(arch.SecondShiftX));
            w.writeAttribute(QStringLiteral("secondShiftY"), QString::number(arch.SecondShiftY));
        }
        w.writeEndElement();
    }

    // Writes what lies inside a process or sub-process: lanes first, as BPMN orders them, then
    // elements by slot, then the flows joining them. Through writeElement it calls itself for
    // child levels, so the XML nests as the model does.
    void writeContent(size_t index)
    {
        QXmlStreamWriter &w = *m_w;
        const LevelInfo &info = m_levels[index];
        if (!info.persons.isEmpty()) {
            w.writeStartElement(ModelNs, QStringLiteral("laneSet"));
            w.writeAttribute(QStringLiteral("id"), QStringLiteral("LaneSet_") + info.key);
            for (qsizetype p = 0; p < info.persons.size(); ++p) {
                w.writeStartElement(ModelNs, QStringLiteral("lane"));
                w.writeAttribute(QStringLiteral("id"), QStringLiteral("Lane_%1_%2").arg(info.key).arg(p + 1));
                w.writeAttribute(QStringLiteral("name"), info.persons[p]);
                for (const QString &node : info.personNodes[size_t(p)])
                    w.writeTextElement(ModelNs, QStringLiteral("flowNodeRef"), node);
                w.writeEndElement();
            }
            w.writeEndElement();
        }
        for (int i = 0; i < MaxElements; ++i)
            if (info.level->ElementSlots[i].Used)
                writeElement(index, i);
        for (const LevelInfo::Flow &flow : info.flows) {
            w.writeStartElement(ModelNs, QStringLiteral("sequenceFlow"));
            w.writeAttribute(QStringLiteral("id"), flow.id);
            // Flows through the same object all bear that object's name, so names do not tell
            // flows apart; their IDs do.
            attribute(QStringLiteral("name"), info.level->ElementSlots[flow.via].Element->UpperName);
            w.writeAttribute(QStringLiteral("sourceRef"), info.xml[flow.from]);
            w.writeAttribute(QStringLiteral("targetRef"), info.xml[flow.to]);
            w.writeEndElement();
        }
    }

    void writeFlowRefs(const LevelInfo &info, int slot)
    {
        for (const QString &id : info.incoming[slot])
            m_w->writeTextElement(ModelNs, QStringLiteral("incoming"), id);
        for (const QString &id : info.outgoing[slot])
            m_w->writeTextElement(ModelNs, QStringLiteral("outgoing"), id);
    }

    // The order of the children follows the sequence BPMN lays down for each element: for a
    // process, documentation, extensions, flow references, the property, input associations,
    // output associations and last the nested content. Moving one of these steps would make the
    // document invalid against the schema.
    void writeElement(size_t index, int slot)
    {
        QXmlStreamWriter &w = *m_w;
        const LevelInfo &info = m_levels[index];
        const body &e = *info.level->ElementSlots[slot].Element;
        const QString &id = info.xml[slot];
        switch (e.Kind) {
        case Process: {
            const bool sub = e.Decomposed == 1 && e.Child;
            w.writeStartElement(ModelNs, sub ? QStringLiteral("subProcess") : QStringLiteral("task"));
            w.writeAttribute(QStringLiteral("id"), id);
            // The lower name is what the process is called. The upper name, the person
            // responsible, goes into the documentation as well as into the lane.
            attribute(QStringLiteral("name"), e.LowerName);
            w.writeAttribute(OwnNs, QStringLiteral("id"), info.stored[slot]);
            if (!e.UpperName.isEmpty())
                textElement(ModelNs, QStringLiteral("documentation"), e.UpperName);
            // The zero for a plain task is not used, as both uses of the index depend on the
            // process having a child level.
            const size_t child = sub ? m_index.value(e.Child.get()) : 0;
            if (sub)
                writeArches(child);
            writeFlowRefs(info, slot);
            // Both lists hold pairs, the association's ID and then the object's XML ID, which is
            // why the loops below step by two. Two inputs make four entries, read at 0 and 2.
            QStringList inputs, outputs;
            for (int a = 0; a < MaxArches; ++a) {
                const Arch &arch = info.level->ArchSlots[a];
                if (info.association[a].isEmpty())
                    continue;
                // An arch with an association joins one process and one object, so when this
                // process is one end, the other is sure to be the object.
                if (arch.Second == &e)
                    inputs << info.association[a] << info.xml[slotIn(info, arch.First)];
                else if (arch.First == &e)
                    outputs << info.association[a] << info.xml[slotIn(info, arch.Second)];
            }
            // An input association must name a target inside the process, and the model has none
            // to offer. One property is made up for this, shared by all inputs and left out when
            // there are none.
            const QString placeholder = id + QStringLiteral("_input");
            if (!inputs.isEmpty()) {
                w.writeEmptyElement(ModelNs, QStringLiteral("property"));
                w.writeAttribute(QStringLiteral("id"), placeholder);
                w.writeAttribute(QStringLiteral("name"), QStringLiteral("__targetRef_placeholder"));
            }
            for (qsizetype k = 0; k < inputs.size(); k += 2) {
                w.writeStartElement(ModelNs, QStringLiteral("dataInputAssociation"));
                w.writeAttribute(QStringLiteral("id"), inputs[k]);
                w.writeTextElement(ModelNs, QStringLiteral("sourceRef"), inputs[k + 1]);
                w.writeTextElement(ModelNs, QStringLiteral("targetRef"), placeholder);
                w.writeEndElement();
            }
            // Outputs need no such property: the target is the object itself, and the source is
            // the process around the association.
            for (qsizetype k = 0; k < outputs.size(); k += 2) {
                w.writeStartElement(ModelNs, QStringLiteral("dataOutputAssociation"));
                w.writeAttribute(QStringLiteral("id"), outputs[k]);
                w.writeTextElement(ModelNs, QStringLiteral("targetRef"), outputs[k + 1]);
                w.writeEndElement();
            }
            if (sub)
                writeContent(child);
            w.writeEndElement();
            break;
        }
        case Object: {
            // BPMN splits an object into the data and a reference to it. The object's own ID goes
            // to the reference, since shapes and associations point there; the data gets a derived
            // one.
            const QString data = QStringLiteral("DataObject_") + id;
            w.writeEmptyElement(ModelNs, QStringLiteral("dataObject"));
            w.writeAttribute(QStringLiteral("id"), data);
            w.writeStartElement(ModelNs, QStringLiteral("dataObjectReference"));
            w.writeAttribute(QStringLiteral("id"), id);
            attribute(QStringLiteral("name"), e.UpperName);
            w.writeAttribute(QStringLiteral("dataObjectRef"), data);
            w.writeAttribute(OwnNs, QStringLiteral("id"), info.stored[slot]);
            if (!e.LowerName.isEmpty())
                w.writeAttribute(OwnNs, QStringLiteral("lowerName"), e.LowerName);
            // The table attribute is written even when the name is empty, so its presence alone
            // shows that a table was made. Fields follow only if there are some.
            if (e.TableMade == 1) {
                w.writeAttribute(OwnNs, QStringLiteral("table"), e.TableName);
                if (e.FieldCount > 0) {
                    w.writeStartElement(ModelNs, QStringLiteral("extensionElements"));
                    for (int f = 0; f < e.FieldCount; ++f) {
                        w.writeStartElement(OwnNs, QStringLiteral("field"));
                        w.writeAttribute(QStringLiteral("name"), e.FieldNames[f]);
                        for (int k = 0; k < e.ForeignKeyCounts[f]; ++k)
                            textElement(OwnNs, QStringLiteral("key"), e.ForeignKeys[f][k]);
                        w.writeEndElement();
                    }
                    w.writeEndElement();
                }
            }
            w.writeEndElement();
            break;
        }
        case Switch:
            w.writeStartElement(ModelNs, QStringLiteral("exclusiveGateway"));
            w.writeAttribute(QStringLiteral("id"), id);
            attribute(QStringLiteral("name"), e.UpperName);
            // The sign picks the direction: 2 is diverging, -2 converging, and 0 gets no
            // direction. The number itself is kept in an attribute of its own, as the direction
            // alone would lose it.
            if (e.SwitchNum != 0)
                w.writeAttribute(QStringLiteral("gatewayDirection"),
                    e.SwitchNum > 0 ? QStringLiteral("Diverging") : QStringLiteral("Converging"));
            w.writeAttribute(OwnNs, QStringLiteral("id"), info.stored[slot]);
            w.writeAttribute(OwnNs, QStringLiteral("switchNum"), QString::number(e.SwitchNum));
            if (!e.LowerName.isEmpty())
                w.writeAttribute(OwnNs, QStringLiteral("lowerName"), e.LowerName);
            writeFlowRefs(info, slot);
            w.writeEndElement();
            break;
        }
    }

    // Finds a slot by the element's address. An element that is not on the level gives 0, the same
    // as the first slot, so callers should pass only ends of this level's arches.
    static int slotIn(const LevelInfo &info, const body *element)
    {
        for (int i = 0; i < MaxElements; ++i)
            if (info.level->ElementSlots[i].Element.get() == element && info.level->ElementSlots[i].Used)
                return i;
        return 0;
    }

    void waypoint(QPoint p)
    {
        m_w->writeEmptyElement(DdiNs, QStringLiteral("waypoint"));
        m_w->writeAttribute(QStringLiteral("x"), QString::number(p.x()));
        m_w->writeAttribute(QStringLiteral("y"), QString::number(p.y()));
    }

    // Draws one level on a plane of its own, tied to the process or sub-process that contains it.
    // Each shape and edge has the ID of what it shows with "_di" added, so the two cannot clash.
    void writeDiagram(size_t index)
    {
        QXmlStreamWriter &w = *m_w;
        const LevelInfo &info = m_levels[index];
        w.writeStartElement(DiNs, QStringLiteral("BPMNDiagram"));
        w.writeAttribute(QStringLiteral("id"), QStringLiteral("Diagram_") + info.key);
        w.writeAttribute(QStringLiteral("name"), LevelCaption(*info.level));
        w.writeStartElement(DiNs, QStringLiteral("BPMNPlane"));
        w.writeAttribute(QStringLiteral("id"), QStringLiteral("Plane_") + info.key);
        w.writeAttribute(QStringLiteral("bpmnElement"), info.container);
        for (int i = 0; i < MaxElements; ++i) {
            const ElementSlot &slot = info.level->ElementSlots[i];
            if (!slot.Used)
                continue;
            const body &e = *slot.Element;
            w.writeStartElement(DiNs, QStringLiteral("BPMNShape"));
            w.writeAttribute(QStringLiteral("id"), info.xml[i] + QStringLiteral("_di"));
            w.writeAttribute(QStringLiteral("bpmnElement"), info.xml[i]);
            // On its parent's diagram a decomposed process is drawn closed, because its content
            // has a separate diagram.
            if (e.Kind == Process && e.Decomposed == 1 && e.Child)
                w.writeAttribute(QStringLiteral("isExpanded"), QStringLiteral("false"));
            if (e.Kind == Switch)
                w.writeAttribute(QStringLiteral("isMarkerVisible"), QStringLiteral("true"));
            w.writeEmptyElement(DcNs, QStringLiteral("Bounds"));
            w.writeAttribute(QStringLiteral("x"), QString::number(e.X));
            w.writeAttribute(QStringLiteral("y"), QString::number(e.Y));
            // An element's Length is its extent across and its Width the extent down, so they map
            // to width and height in this order.
            w.writeAttribute(QStringLiteral("width"), QString::number(e.Length));
            w.writeAttribute(QStringLiteral("height"), QString::number(e.Width));
            w.writeEndElement();
        }
        for (int a = 0; a < MaxArches; ++a) {
            if (info.association[a].isEmpty())
                continue;
            const Arch &arch = info.level->ArchSlots[a];
            w.writeStartElement(DiNs, QStringLiteral("BPMNEdge"));
            w.writeAttribute(QStringLiteral("id"), info.association[a] + QStringLiteral("_di"));
            w.writeAttribute(QStringLiteral("bpmnElement"), info.association[a]);
            waypoint(ArchStart(arch));
            waypoint(ArchEnd(arch));
            w.writeEndElement();
        }
        // The edge follows the arch into the object and then the arch out of it, four points in
        // all. Flows that share an arch therefore lie on top of each other along it.
        for (const LevelInfo::Flow &flow : info.flows) {
            w.writeStartElement(DiNs, QStringLiteral("BPMNEdge"));
            w.writeAttribute(QStringLiteral("id"), flow.id + QStringLiteral("_di"));
            w.writeAttribute(QStringLiteral("bpmnElement"), flow.id);
            waypoint(ArchStart(*flow.in));
            waypoint(ArchEnd(*flow.in));
            waypoint(ArchStart(*flow.out));
            waypoint(ArchEnd(*flow.out));
            w.writeEndElement();
        }
        w.writeEndElement();
        w.writeEndElement();
    }

    // Made in write once the output buffer exists; the writing methods use it without a check, so
    // they can run only from there.
    std::unique_ptr<QXmlStreamWriter> m_w;
    std::vector<LevelInfo> m_levels;
    // Leads from a child level's address to its place in the list, which is how a decomposed
    // process finds its content.
    QHash<const list *, size_t> m_index;
};

} // namespace

// A fresh writer for each call keeps the levels of one document out of the next. Throws if a text
// cannot be carried by XML.
QByteArray BpmnDocument(const list &root)
{
    return Writer().write(root);
}

// Replaces the file whole or not at all: QSaveFile writes to a temporary file, and a throw before
// the commit drops that and leaves the old content in place.
void ExportBpmnFile(const list &root, const QString &file)
{
    const QByteArray document = BpmnDocument(root);
    QSaveFile out(file);
    // Always throws, so the code after each check runs only if the check passed.
    const auto refuse = [&](const QString &why) {
        throw platform::Error(QStringLiteral("The BPMN file %1 was not written: %2")
                                  .arg(QDir::toNativeSeparators(file), why));
    };
    // The file takes the place of what is there: only ever a file.
    if (const QFileInfo there(file); there.exists() && !there.isFile())
        refuse(QStringLiteral("it is not a plain file."));
    if (!out.open(QIODevice::WriteOnly))
        refuse(out.errorString());
    // A short write counts as a failure just like an error result, since both differ from the
    // document's size.
    if (out.write(document) != document.size())
        refuse(platform::WriteFailure(file, out));
    // A failed flush is tried once more, and the commit, which puts the new file in place, is
    // reached only if one of the two succeeded.
    if (!(out.flush() || out.flush()) || !out.commit())
        refuse(platform::WriteFailure(file, out));
}
