#include "edit/modelsearch.h"

#include "core/showntext.h"
#include "model/levelcaption.h"
#include "model/model.h"

QString ShownID(const body &e)
{
    // A switch's label shows no ID; it has one only as stored.
    if (e.Kind == Switch)
        return QString();
    return e.Kind == Process ? e.ID + QChar(0x043F) : e.ID;
}

QString ShownNames(const body &e)
{
    if (e.Kind == Switch)
        return QStringLiteral("%1 %2")
            .arg(e.SwitchNum < 0 ? QStringLiteral("Отождествление") : QStringLiteral("Растождествление"))
            .arg(qAbs(e.SwitchNum));
    QString names = e.UpperName;
    if (e.Kind == Process && !e.LowerName.isEmpty())
        names += QStringLiteral(" / ") + e.LowerName;
    if (e.Kind == Object && e.TableMade)
        names += QStringLiteral(" [") + e.TableName + QLatin1Char(']');
    return names.trimmed();
}

namespace {

// Only the part of a text a save keeps is searched: a name of megabytes
// typed in would make every search as slow as its length.
bool holds(const QString &field, const QString &text)
{
    return QStringView(field).left(NameWidth).contains(text, Qt::CaseInsensitive);
}

// What the list shows of a found element: a line's worth of each text, so
// that the list is laid out in the time of a short one.
constexpr qsizetype ShownWidth = 200;

FoundElement foundAt(const LevelPath &path, int slot, const QString &caption, const body &e)
{
    return {path, slot, platform::ShownText(caption, ShownWidth), platform::ShownText(ShownID(e), ShownWidth),
        platform::ShownText(ShownNames(e), ShownWidth)};
}

bool matches(const body &e, const QString &text)
{
    // The ID is searched as shown, so that "2.3п" finds process 2.3.
    return holds(ShownID(e), text) || holds(e.UpperName, text) || (e.Kind == Process && holds(e.LowerName, text))
        || (e.Kind == Object && e.TableMade && holds(e.TableName, text));
}

void search(const list &level, LevelPath &path, const QString &caption, const QString &text, QList<FoundElement> &found)
{
    for (int i = 0; i < MaxElements; ++i) {
        const ElementSlot &slot = level.ElementSlots[i];
        if (slot.Used && matches(*slot.Element, text))
            found.append(foundAt(path, i, caption, *slot.Element));
    }
    for (int i = 0; i < MaxElements; ++i) {
        const ElementSlot &slot = level.ElementSlots[i];
        if (!slot.Used || !slot.Element->Decomposed || !slot.Element->Child)
            continue;
        path.push_back(i);
        search(*slot.Element->Child, path, ChildLevelCaption(*slot.Element), text, found);
        path.pop_back();
    }
}

} // namespace

QList<FoundElement> FindInModel(const list &root, const QString &text)
{
    QList<FoundElement> found;
    if (text.isEmpty())
        return found;
    LevelPath path;
    search(root, path, RootLevelCaption(), text, found);
    return found;
}
