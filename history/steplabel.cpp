/*
 * Builds the Russian texts that name undo steps. The kind of change picks the phrase, and either
 * the element's name or a count of elements completes it. Both functions depend only on their
 * arguments; GroupStepLabel() hands the kinds it has no counted phrase for to StepLabel().
 */
#include "history/steplabel.h"

#include "model/model.h"

namespace {

// An element as its stored rows name it: a process's ID ends in "п"; a new
// switch has no ID.
QString nameOf(const body *e, bool genitive = true)
{
    // No element gives an empty name, so callers can pass null without a check.
    if (!e)
        return QString();
    switch (e->Kind) {
    case Process:
        return e->ID + QChar(0x043F);
    case Switch:
        // Only this word is inflected: genitive after a noun such as "удаление", nominative
        // between the dashes of an arch label.
        if (e->ID.isEmpty())
            return genitive ? QStringLiteral("переключателя") : QStringLiteral("переключатель");
        return e->ID;
    case Object:
        break;
    }
    return e->ID;
}

} // namespace

QString StepLabel(ChangeKind kind, const body *e, const body *secondEnd)
{
    switch (kind) {
    case ChangeKind::Create:
        return QStringLiteral("создание ") + nameOf(e);
    case ChangeKind::Move:
        return QStringLiteral("перемещение ") + nameOf(e);
    case ChangeKind::Resize:
        return QStringLiteral("изменение размера ") + nameOf(e);
    case ChangeKind::Shift:
        return QStringLiteral("сдвиг уровня");
    case ChangeKind::Arch:
        // Both names go in with one arg() call, so a percent sign in the first is not taken for a
        // place marker.
        return QStringLiteral("дуга %1 — %2").arg(nameOf(e, false), nameOf(secondEnd, false));
    case ChangeKind::Name:
        return QStringLiteral("имя ") + nameOf(e);
    case ChangeKind::Delete:
        return QStringLiteral("удаление ") + nameOf(e);
    case ChangeKind::Decompose:
        return QStringLiteral("декомпозиция ") + nameOf(e);
    case ChangeKind::ArchDelete:
        return QStringLiteral("удаление дуги %1 — %2").arg(nameOf(e, false), nameOf(secondEnd, false));
    case ChangeKind::Paste:
        return QStringLiteral("вставка ") + nameOf(e);
    case ChangeKind::Cut:
        return QStringLiteral("вырезание ") + nameOf(e);
    }
    // Each kind returns above; leaving out a default lets the compiler warn when a new kind has no
    // text.
    return QString();
}

QString GroupStepLabel(ChangeKind kind, int count)
{
    // The genitive after a number: 1, 21, 31 … "элемента", the rest "элементов".
    const bool one = count % 10 == 1 && count % 100 != 11;
    // 21 gives "21 элемента"; 11 and 111 also end in 1 but are caught by the second test and give
    // "11 элементов" and "111 элементов".
    const QString elements = QStringLiteral("%1 %2").arg(count).arg(one ? QStringLiteral("элемента")
                                                                         : QStringLiteral("элементов"));
    switch (kind) {
    case ChangeKind::Move:
        return QStringLiteral("перемещение ") + elements;
    case ChangeKind::Delete:
        return QStringLiteral("удаление ") + elements;
    case ChangeKind::Paste:
        return QStringLiteral("вставка ") + elements;
    case ChangeKind::Cut:
        return QStringLiteral("вырезание ") + elements;
    default:
        // The remaining kinds get their phrase without a name or a count.
        return StepLabel(kind, nullptr);
    }
}
