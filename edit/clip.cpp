/*
 * Copies chosen elements of a level, with the arches between them, into a clip independent of the
 * model, converts clips to and from JSON, and decides whether one may be pasted. ClipOf feeds
 * EncodeClip and ClipText; DecodeClip rebuilds a clip from bytes, checking structure and ranges.
 * PasteRefusal then checks the limits that depend on the receiving model and answers an empty
 * string when the paste may go ahead. In a clip, arches name their ends by position in the element
 * list; inside a decomposed process they are written with slot numbers. None of these functions
 * changes the model.
 */
#include "edit/clip.h"

#include "core/showntext.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

// Larger payloads are not a clip this program wrote; a decomposed process
// carries at most this many levels below it.
constexpr qsizetype MaxClipBytes = 64 * 1024 * 1024;
constexpr int MaxClipDepth = 200;
// DecodeClip accepts this number only, so a change to the JSON layout that old readers would
// misread needs a new one.
constexpr int ClipFormat = 1;

// Clears the selection and table data of an element and of everything below it. It works in place,
// so it must be given a copy, as ClipOf does, and not the model's own element. elementObject
// leaves these fields out as well.
void dropDesign(body &e)
{
    e.Selected = 0;
    e.TableMade = 0;
    e.TableName.clear();
    e.FieldCount = 0;
    e.FieldNames = {};
    e.FieldTypes = {};
    e.ForeignKeys = {};
    e.ForeignKeyCounts = {};
    if (e.Child)
        for (ElementSlot &slot : e.Child->ElementSlots)
            if (slot.Used)
                dropDesign(*slot.Element);
}

// Declared ahead because levelObject and elementObject call each other, once for each level of
// decomposition.
QJsonObject elementObject(const body &e, int slot);

QJsonArray archArray(int first, int second, const Arch &a)
{
    return {first, second, a.FirstShiftX, a.FirstShiftY, a.SecondShiftX, a.SecondShiftY};
}

QJsonObject levelObject(const list &level)
{
    QJsonArray elements, arches;
    for (int i = 0; i < MaxElements; ++i)
        if (level.ElementSlots[i].Used)
            elements.append(elementObject(*level.ElementSlots[i].Element, i));
    // Arches point at their ends, and a pointer means nothing outside this process, so each end is
    // written as the index of the slot that owns it.
    auto slotOf = [&level](const body *e) {
        for (int i = 0; i < MaxElements; ++i)
            if (level.ElementSlots[i].Used && level.ElementSlots[i].Element.get() == e)
                return i;
        return -1;
    };
    for (const Arch &a : level.ArchSlots)
        if (a.Used)
            arches.append(archArray(slotOf(a.First), slotOf(a.Second), a));
    return {{QStringLiteral("elements"), elements}, {QStringLiteral("arches"), arches}};
}

QJsonObject elementObject(const body &e, int slot)
{
    QJsonObject o{{QStringLiteral("slot"), slot}, {QStringLiteral("kind"), int(e.Kind)},
        {QStringLiteral("id"), e.ID}, {QStringLiteral("upper"), e.UpperName}, {QStringLiteral("lower"), e.LowerName},
        {QStringLiteral("x"), e.X}, {QStringLiteral("y"), e.Y}, {QStringLiteral("width"), e.Width},
        {QStringLiteral("length"), e.Length}, {QStringLiteral("switch"), e.SwitchNum}};
    // Both conditions must hold: a level still hanging from Child while Decomposed is 0 is not
    // written, and treeRefusal passes over it in the same way.
    if (e.Decomposed && e.Child)
        o.insert(QStringLiteral("child"), levelObject(*e.Child));
    return o;
}

// Reads what EncodeClip wrote, refusing anything else.
class ClipReader
{
public:
    // Once false it stays false. The readers still return a value after a failure, so a caller
    // must look here before relying on what it got.
    bool ok = true;

    int integer(const QJsonValue &v)
    {
        const double d = v.toDouble(std::nan(""));
        // A missing or non-numeric value fails isDouble, 2.5 fails the trunc test, and 3000000000
        // fails the range test. The range has to be tested before the cast, since converting a
        // double that does not fit an int is undefined.
        if (!v.isDouble() || std::trunc(d) != d || d < INT_MIN || d > INT_MAX) {
            ok = false;
            // Zero is also a valid slot and place, so only ok tells a failed read from a real 0.
            return 0;
        }
        return int(d);
    }

    QString text(const QJsonValue &v)
    {
        ok = ok && v.isString();
        return v.toString();
    }

    // Returns an element even when reading failed; it may then be half filled and is dropped with
    // the whole clip. The child is looked at only while ok still holds, so a bad field stops the
    // descent.
    std::unique_ptr<body> element(const QJsonObject &o, int depth)
    {
        auto e = std::make_unique<body>();
        const int kind = integer(o.value(QStringLiteral("kind")));
        ok = ok && kind >= Object && kind <= Switch;
        e->Kind = ElementKind(kind);
        e->ID = text(o.value(QStringLiteral("id")));
        e->UpperName = text(o.value(QStringLiteral("upper")));
        e->LowerName = text(o.value(QStringLiteral("lower")));
        e->X = integer(o.value(QStringLiteral("x")));
        e->Y = integer(o.value(QStringLiteral("y")));
        e->Width = integer(o.value(QStringLiteral("width")));
        e->Length = integer(o.value(QStringLiteral("length")));
        e->SwitchNum = integer(o.value(QStringLiteral("switch")));
        if (const QJsonValue child = o.value(QStringLiteral("child")); ok && !child.isUndefined()) {
            // Only a process is decomposed.
            ok = child.isObject() && e->Kind == Process && depth < MaxClipDepth;
            // Elements of the clip itself have depth 0 and each level below adds 1, so an element
            // at depth 199 may still have a child level and one at 200 may not. This also bounds
            // the recursion between element and level.
            if (ok) {
                e->Child = NewLevel(nullptr, e->ID);
                e->Decomposed = 1;
                level(child.toObject(), *e->Child, depth + 1);
            }
        }
        return e;
    }

    void level(const QJsonObject &o, list &to, int depth)
    {
        const QJsonArray elements = o.value(QStringLiteral("elements")).toArray();
        const QJsonArray arches = o.value(QStringLiteral("arches")).toArray();
        ok = ok && elements.size() <= MaxElements && arches.size() <= MaxArches;
        for (qsizetype i = 0; ok && i < elements.size(); ++i) {
            const QJsonObject e = elements[i].toObject();
            const int slot = integer(e.value(QStringLiteral("slot")));
            // The slot is checked before it is used as an index. A slot named twice is refused, as
            // the second element would otherwise replace the first.
            ok = ok && slot >= 0 && slot < MaxElements && !to.ElementSlots[slot].Used;
            if (!ok)
                return;
            to.ElementSlots[slot].Element = element(e, depth);
            SetHolder(*to.ElementSlots[slot].Element, &to);
            to.ElementSlots[slot].Used = 1;
        }
        // Arches come after all the elements, because the lookup finds an end only in a slot
        // already marked used. They are packed from slot 0 in the order read, whatever slots they
        // had when written.
        for (qsizetype i = 0; ok && i < arches.size(); ++i) {
            const auto a = arch(arches[i], [&to](int slot) {
                return slot >= 0 && slot < MaxElements && to.ElementSlots[slot].Used ? to.ElementSlots[slot].Element.get()
                                                                                     : nullptr;
            });
            if (!a)
                return;
            to.ArchSlots[i] = *a;
        }
    }

    // An arch whose ends the lookup finds and that joins an object with a
    // process or a switch, as every arch the editor draws does.
    template <typename Lookup> std::optional<Arch> arch(const QJsonValue &v, Lookup &&at)
    {
        const QJsonArray a = v.toArray();
        ok = ok && a.size() == 6;
        if (!ok)
            return std::nullopt;
        Arch arch;
        arch.First = at(integer(a[0]));
        arch.Second = at(integer(a[1]));
        arch.FirstShiftX = integer(a[2]);
        arch.FirstShiftY = integer(a[3]);
        arch.SecondShiftX = integer(a[4]);
        arch.SecondShiftY = integer(a[5]);
        arch.Used = 1;
        // A failed integer read gives 0, which the lookup may well resolve to a real element; the
        // ok carried in here still refuses such an arch. Both ends are tested for null before
        // their kinds are read.
        ok = ok && arch.First && arch.Second && ArchJoins(arch.First->Kind, arch.Second->Kind);
        if (!ok)
            return std::nullopt;
        return arch;
    }
};

} // namespace

// The entries of taken must be indexes of used slots, and their order fixes the places in the
// clip. With taken = {5, 2}, slot 5 becomes place 0 and slot 2 place 1, so an arch from slot 2 to
// slot 5 is stored as first 1, second 0.
Clip ClipOf(const list &level, const std::vector<int> &taken)
{
    Clip clip;
    std::vector<int> placeOf(MaxElements, -1);
    for (int i : taken) {
        placeOf[i] = int(clip.elements.size());
        clip.elements.push_back(CopyTree(*level.ElementSlots[i].Element, nullptr));
        dropDesign(*clip.elements.back());
    }
    auto place = [&](const body *end) {
        for (int i : taken)
            if (level.ElementSlots[i].Element.get() == end)
                return placeOf[i];
        return -1;
    };
    for (const Arch &a : level.ArchSlots) {
        if (!a.Used)
            continue;
        const int first = place(a.First), second = place(a.Second);
        // An arch with just one end among the taken elements is left out, since its other end
        // would have nothing to refer to.
        if (first >= 0 && second >= 0)
            clip.arches.push_back({first, second, a.FirstShiftX, a.FirstShiftY, a.SecondShiftX, a.SecondShiftY});
    }
    return clip;
}

QString ClipMimeType()
{
    return QStringLiteral("application/x-procmodeler-elements");
}

QByteArray EncodeClip(const Clip &clip)
{
    QJsonArray elements, arches;
    // The number written as the slot is the element's place in the clip, the same number the
    // arches below use.
    for (const auto &e : clip.elements)
        elements.append(elementObject(*e, int(elements.size())));
    for (const ClipArch &a : clip.arches)
        arches.append(QJsonArray{a.first, a.second, a.FirstShiftX, a.FirstShiftY, a.SecondShiftX, a.SecondShiftY});
    const QJsonObject root{{QStringLiteral("format"), ClipFormat}, {QStringLiteral("elements"), elements},
        {QStringLiteral("arches"), arches}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

std::optional<Clip> DecodeClip(const QByteArray &bytes)
{
    // The size is tested before parsing, so an oversized payload costs no parsing time or memory.
    if (bytes.size() > MaxClipBytes)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject root = doc.object();
    ClipReader read;
    if (read.integer(root.value(QStringLiteral("format"))) != ClipFormat || !read.ok)
        return std::nullopt;
    const QJsonArray elements = root.value(QStringLiteral("elements")).toArray();
    const QJsonArray arches = root.value(QStringLiteral("arches")).toArray();
    // A missing or mistyped "elements" reads as an empty array and is refused here, while a
    // missing "arches" simply means there are none.
    if (elements.isEmpty() || elements.size() > MaxElements || arches.size() > MaxArches)
        return std::nullopt;
    Clip clip;
    // At this level the array position is the place, so the stored "slot" is not read; only nested
    // levels use it.
    for (qsizetype i = 0; read.ok && i < elements.size(); ++i)
        clip.elements.push_back(read.element(elements[i].toObject(), 0));
    for (qsizetype i = 0; read.ok && i < arches.size(); ++i) {
        const auto a = read.arch(arches[i], [&clip](int place) {
            return place >= 0 && place < int(clip.elements.size()) ? clip.elements[place].get() : nullptr;
        });
        if (!a)
            break;
        // The shared arch reader answers with pointers because it has to compare the kinds of both
        // ends; here they are turned back into places.
        const auto placeOf = [&clip](const body *e) {
            for (size_t j = 0; j < clip.elements.size(); ++j)
                if (clip.elements[j].get() == e)
                    return int(j);
            return -1;
        };
        clip.arches.push_back({placeOf(a->First), placeOf(a->Second), a->FirstShiftX, a->FirstShiftY,
            a->SecondShiftX, a->SecondShiftY});
    }
    if (!read.ok)
        return std::nullopt;
    return clip;
}

// One line per top-level element, fields parted by tabs: a process gives ID, upper and lower name,
// an object ID and upper name, a switch its ID alone. Arches and nested levels are left out.
QString ClipText(const Clip &clip)
{
    QStringList lines;
    for (const auto &e : clip.elements) {
        QStringList fields{e->ID};
        if (e->Kind != Switch)
            fields << e->UpperName;
        if (e->Kind == Process)
            fields << e->LowerName;
        lines << fields.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

namespace {

QString named(const body &e)
{
    return e.UpperName.isEmpty()
        ? KindName(e.Kind)
        : KindName(e.Kind) + QStringLiteral(" «") + platform::ShownText(e.UpperName, 40) + QStringLiteral("»");
}

QString refused(const QString &why)
{
    return QStringLiteral("Вставка отклонена: ") + why + QStringLiteral(" Ничего не вставлено.");
}

// What the element's tree holds that a load refuses, whatever its place.
QString treeRefusal(const body &e)
{
    // The count may be negative, so the message shows its magnitude. It is widened to 64 bits
    // first because INT_MIN, which a decoded clip can hold, has no positive int.
    if (e.Kind == Switch && !AlternativesFit(e.SwitchNum))
        return refused(QStringLiteral("у переключателя в буфере обмена %1 альтернатив, а модель читает переключатель "
                                      "не более чем со %2.")
                           .arg(std::llabs(qint64(e.SwitchNum)))
                           .arg(MaxSwitchAlternatives));
    for (const QString *name : {&e.UpperName, &e.LowerName})
        if (name->size() > NameWidth)
            return refused(QStringLiteral("у элемента %1 имя из %2 символов, а модель хранит имена не длиннее %3.")
                               .arg(named(e))
                               .arg(name->size())
                               .arg(NameWidth));
    if (e.Decomposed && e.Child)
        for (const ElementSlot &slot : e.Child->ElementSlots)
            if (slot.Used)
                if (QString why = treeRefusal(*slot.Element); !why.isEmpty())
                    return why;
    return QString();
}

} // namespace

QString PasteRefusal(const Clip &clip, const list &level, const list &root)
{
    TreeCount model, pasted;
    model.add(root);
    for (const auto &e : clip.elements) {
        if (QString why = treeRefusal(*e); !why.isEmpty())
            return why;
        pasted.add(*e);
    }
    // Adding each element counts what its own tree holds; the arches between the clip's top-level
    // elements belong to no tree and are added here.
    pasted.arches += qint64(clip.arches.size());
    if (model.elements + pasted.elements > MaxStoredRows || model.arches + pasted.arches > MaxStoredRows)
        return refused(QStringLiteral("с ней в модели было бы %1 элементов и %2 дуг, а модель читает не больше %3 "
                                      "тех и других.")
                           .arg(model.elements + pasted.elements)
                           .arg(model.arches + pasted.arches)
                           .arg(MaxStoredRows));

    // The level as it would be: the clip in its free slots, in order. Each
    // element's stored ID follows its ordinal there, which the paste may
    // move on for the level's own elements too.
    std::array<const body *, MaxElements> after{};
    size_t next = 0;
    for (int i = 0; i < MaxElements; ++i) {
        if (level.ElementSlots[i].Used)
            after[i] = level.ElementSlots[i].Element.get();
        else if (next < clip.elements.size())
            after[i] = clip.elements[next++].get();
    }
    const std::array<int, MaxElements> was = KindOrdinals(level);
    std::array<int, 3> counters{};
    const QString path = StoredPath(level);
    for (int i = 0; i < MaxElements; ++i) {
        if (!after[i])
            continue;
        const int ordinal = ++counters[after[i]->Kind];
        // An element already on the level whose ordinal stays the same keeps its ID and needs no
        // check. If slot 0 is free and the process in slot 2 had ordinal 1, a process pasted into
        // slot 0 takes 1 and moves the other to 2, so both are checked.
        if (level.ElementSlots[i].Used && was[i] == ordinal)
            continue;
        // The new ID is the start of every ID below the element, so a longer ordinal can push a
        // deep descendant over the width even when the element's own ID still fits.
        const QString id = ElementID(path, ordinal);
        if (const body *deep = TooDeep(*after[i], id))
            return refused(QStringLiteral("здесь %1 лежал бы на глубине, где его номер длиннее %2 символов, которые "
                                          "хранит модель.")
                               .arg(named(*deep))
                               .arg(StoredIDWidth));
    }
    return QString();
}
