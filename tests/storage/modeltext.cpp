/*
 * Builds model trees in memory and turns them back into text that tests can compare. The parser
 * walks a string once, with a single position shared by all nesting depths, and calls itself for
 * the child of a decomposed process. The describing side names arch ends by slot index instead of
 * by pointer, so two separately built trees can give the same text. ModelOfSize takes no text and
 * fills levels directly, breadth first. Parents own their child levels, and the caller owns the
 * root.
 */
#include "modeltext.h"

#include <QStringList>

#include <vector>

namespace {

class Parser
{
public:
    explicit Parser(const QString &text) : m_text(text) {}

    // Reads items into consecutive slots, then the arches, and stops at the end of the text or at
    // a closing bracket, which it leaves for the caller's expect(). Arches must come last because
    // they take the addresses of elements already in their slots.
    void level(list &l, int depth)
    {
        int slot = 0;
        for (skip(); m_pos < m_text.size() && peek() != u')' && peek() != u'|'; skip()) {
            const QChar c = m_text[m_pos++];
            if (c == u'_') {
                ++slot;
                continue;
            }
            auto e = std::make_unique<body>();
            const ElementKind kind = c == u'P' ? Process : c == u'O' ? Object : Switch;
            // Slot 9 at depth 1 gets 290, 130, 113 and 74. The first two values repeat every 56
            // slots.
            SetupElement(*e, 10 + 140 * (slot % 7), 10 + 120 * (slot / 7 % 8), 110 + 3 * depth, 70 + slot % 5, kind);
            e->ID = QStringLiteral("m%1.%2").arg(depth).arg(slot);
            if (kind == Switch) {
                e->SwitchNum = number();
                e->Length = 50;
                e->Width = 100;
            } else {
                e->UpperName = QStringLiteral("Имя %1-%2").arg(depth).arg(slot);
                e->LowerName = kind == Process ? QStringLiteral("action %1").arg(slot) : QString();
            }
            // The child level is made with this element's ID, so the ID has to be set before this
            // step.
            if (kind == Process && peek() == u'(') {
                ++m_pos;
                e->Child = NewLevel(&l, e->ID);
                e->Decomposed = 1;
                level(*e->Child, depth + 1);
                expect(u')');
            }
            if (kind == Object && peek() == u'[')
                table(*e);
            l.ElementSlots[slot] = {std::move(e), 1};
            ++slot;
        }
        if (peek() == u'|') {
            ++m_pos;
            for (skip(); m_pos < m_text.size() && peek() != u')'; skip()) {
                const int from = number();
                expect(u'>');
                const int to = number();
                // The level must still have a free arch, as the result is dereferenced unchecked.
                // Both slot numbers must lie on the level; a free slot gives a null end. The
                // shifts derive from the slots: 2>3 gives 2, 6, -2 and 3.
                Arch &a = l.ArchSlots[*FirstFreeArch(l)];
                a = {l.ElementSlots[from].Element.get(), l.ElementSlots[to].Element.get(), 1, from, 2 * to, -from, to};
            }
        }
    }

private:
    // From "[Staff:Dept>A,B]" comes the table Staff with one field, Dept, whose two foreign keys
    // are A and B.
    void table(body &e)
    {
        ++m_pos;
        e.TableMade = 1;
        e.TableName = word();
        while (peek() == u':') {
            ++m_pos;
            const int f = e.FieldCount++;
            e.FieldNames[f] = word();
            if (peek() != u'>')
                continue;
            // The first pass steps over the '>' and later passes over a comma.
            do {
                ++m_pos;
                e.ForeignKeys[f][e.ForeignKeyCounts[f]++] = word();
            } while (peek() == u',');
        }
        expect(u']');
    }

    // Blanks are not skipped here, so they become part of the name. A delimiter right at the start
    // gives an empty word.
    QString word()
    {
        const int from = m_pos;
        while (m_pos < m_text.size() && !QStringLiteral(":>,]").contains(m_text[m_pos]))
            ++m_pos;
        return m_text.mid(from, m_pos - from);
    }

    // Takes an optional sign and digits; without digits the result is 0.
    int number()
    {
        skip();
        const int from = m_pos;
        if (peek() == u'-' || peek() == u'+')
            ++m_pos;
        while (m_pos < m_text.size() && m_text[m_pos].isDigit())
            ++m_pos;
        return m_text.mid(from, m_pos - from).toInt();
    }

    // The check exists only in builds with assertions on; the position moves on by one either way.
    void expect(QChar c)
    {
        skip();
        Q_ASSERT_X(peek() == c, "ModelFromText", qPrintable(m_text));
        ++m_pos;
    }

    void skip()
    {
        while (m_pos < m_text.size() && m_text[m_pos] == u' ')
            ++m_pos;
    }

    // Past the end this gives a null character, which equals none of the delimiters, so callers
    // need no bounds check of their own.
    QChar peek() const { return m_pos < m_text.size() ? m_text[m_pos] : QChar(); }

    QString m_text;
    int m_pos = 0;
};

// Writes the level's elements and arches before going into its children, in slot order, so the
// text depends only on the tree's contents.
void describe(const list &l, QStringList &out)
{
    out << QStringLiteral("level '%1'%2").arg(l.LevelID, l.Parent ? QString() : QStringLiteral(" root"));
    for (int i = 0; i < MaxElements; ++i) {
        const ElementSlot &s = l.ElementSlots[i];
        if (!s.Used)
            continue;
        const body &e = *s.Element;
        // Texts are appended, not passed through arg(), so no name is read as a placeholder.
        QString line = QStringLiteral("  %1: kind %2 box %3,%4 %5x%6 switch %7")
                           .arg(i)
                           .arg(e.Kind)
                           .arg(e.X)
                           .arg(e.Y)
                           .arg(e.Length)
                           .arg(e.Width)
                           .arg(e.SwitchNum)
                       + QStringLiteral(" '") + e.ID + QStringLiteral("' '") + e.UpperName + QStringLiteral("' '")
                       + e.LowerName + QLatin1Char('\'') + (e.Selected ? QStringLiteral(" selected") : QString());
        if (e.TableMade) {
            line += QStringLiteral(" table '") + e.TableName + QLatin1Char('\'');
            for (int f = 0; f < e.FieldCount; ++f) {
                line += QLatin1Char(' ') + e.FieldNames[f];
                for (int k = 0; k < e.ForeignKeyCounts[f]; ++k)
                    line += QLatin1Char('>') + e.ForeignKeys[f][k];
            }
        }
        if (e.Decomposed)
            line += QStringLiteral(" decomposed");
        out << line;
    }
    for (int i = 0; i < MaxArches; ++i) {
        const Arch &a = l.ArchSlots[i];
        if (a.Used)
            out << QStringLiteral("  arch %1: %2>%3 %4 %5 %6 %7")
                       .arg(i)
                       .arg(SlotText(l, a.First), SlotText(l, a.Second))
                       .arg(a.FirstShiftX)
                       .arg(a.FirstShiftY)
                       .arg(a.SecondShiftX)
                       .arg(a.SecondShiftY);
    }
    for (const ElementSlot &s : l.ElementSlots)
        if (s.Used && s.Element->Decomposed)
            describe(*s.Element->Child, out);
}

} // namespace

// Compares pointers and ignores Used, so a null element matches the first slot that holds none.
std::optional<int> SlotOf(const list &level, const body *element)
{
    for (int i = 0; i < MaxElements; ++i)
        if (level.ElementSlots[i].Element.get() == element)
            return i;
    return std::nullopt;
}

QString SlotText(const list &level, const body *element)
{
    const auto slot = SlotOf(level, element);
    return slot ? QString::number(*slot) : QStringLiteral("none");
}

// A level is opened only while elements are left: 300 gives 256 at the root and 44 in the child of
// its first process. Three levels hold at most 16,843,008 elements; a larger request gets just
// that many, and zero gives an empty root.
std::unique_ptr<list> ModelOfSize(qint64 elements)
{
    auto root = NewLevel(nullptr, QString());
    qint64 left = elements;
    // Fills a level with up to 256 elements of a kind.
    const auto fill = [&](list &level, ElementKind kind) {
        for (int i = 0; i < MaxElements && left > 0; ++i, --left) {
            body &e = PlaceElement(level, i, 10 + i % 16 * 60, 10 + i / 16 * 60, 50, 40, kind);
            e.Selected = 0;
            e.ID = ElementID(level.LevelID, i + 1);
        }
    };
    // The process must already have its ID, which fill() assigns, because the child level is made
    // with it.
    const auto decompose = [](body &process, list &level) {
        process.Child = NewLevel(&level, process.ID);
        process.Decomposed = 1;
        return process.Child.get();
    };
    fill(*root, Process);
    std::vector<list *> middle;
    for (int i = 0; i < MaxElements && left > 0; ++i) {
        middle.push_back(decompose(*root->ElementSlots[i].Element, *root));
        fill(*middle.back(), Process);
    }
    // Elements are left here only when each middle level is full, so every slot visited holds a
    // process. For 70000, the upper levels take 65792 and the other 4208 fill 16 levels and 112
    // slots of a 17th.
    for (list *level : middle)
        for (int i = 0; i < MaxElements && left > 0; ++i)
            fill(*decompose(*level->ElementSlots[i].Element, *level), Object);
    return root;
}

std::unique_ptr<list> ModelFromText(const QString &text)
{
    auto root = NewLevel(nullptr, QString());
    Parser(text).level(*root, 0);
    return root;
}

QString DescribeModel(const list &root)
{
    QStringList out;
    describe(root, out);
    return out.join(QLatin1Char('\n'));
}
