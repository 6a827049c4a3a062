/*
 * Turns an XML document into a flat vector of elements that refer to each other by index, or
 * throws a platform::Error that names the document. Reading from a path checks the file and its
 * size, then hands the bytes to the parser, which walks the token stream once. That walk keeps the
 * index of the open element, the depth and the number of elements, and copies what it keeps out of
 * the reader, so the tree outlives both reader and input. Names and namespaces pass through a
 * table local to one parse, which gives equal names one shared string.
 */
#include "bpmn/xmltree.h"

#include "core/error.h"
#include "core/showntext.h"
#include "storage/textindex.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <optional>

namespace bpmn {

QString NotImported(const QString &shownName, const QString &why)
{
    // Both texts go in through a single arg call, so a "%2" inside a file name is not taken for a
    // placeholder.
    return QStringLiteral("The BPMN file %1 was not imported: %2").arg(shownName, why);
}

QString ImportRefusal(const QString &shownName, const QString &why)
{
    return QStringLiteral("Файл BPMN %1 не импортирован: %2").arg(shownName, why);
}

namespace {

// Both name and namespace must match; an omitted namespace compares equal to an empty one. The
// pointer refers into the vector and lasts as long as that is unchanged.
const XmlAttribute *find(const std::vector<XmlAttribute> &attributes, QAnyStringView name, QAnyStringView ns)
{
    for (const XmlAttribute &a : attributes)
        if (QAnyStringView::compare(a.name, name) == 0 && QAnyStringView::compare(a.ns, ns) == 0)
            return &a;
    return nullptr;
}

// The one copy of each name a document uses: a few dozen in a file of a
// tool, but a hostile one may use a new name for every element.
class Names
{
public:
    QString operator()(QStringView name)
    {
        const int next = int(m_names.size());
        // The index holds positions in m_names and compares texts through the callback. An answer
        // equal to next means the name is new, and it must be appended at once so that this
        // position exists at the next lookup.
        const int at = m_index.insert(name, next, [this](int i) { return QStringView(m_names[size_t(i)]); });
        if (at == next)
            m_names.push_back(name.toString());
        return m_names[size_t(at)];
    }

private:
    std::vector<QString> m_names;
    TextIndex m_index;
};

struct Control
{
    int code;
    qint64 column;
};

// The first character XML forbids on the line where the reader stopped, up
// to where it stopped: a control character other than tab and line ends.
std::optional<Control> controlAt(const QByteArray &data, qint64 line, qint64 column)
{
    // Start of the wanted line, or -1 once the data has fewer lines than asked for.
    qsizetype start = 0;
    for (qint64 l = 1; l < line && start >= 0; ++l) {
        const qsizetype next = data.indexOf('\n', start);
        start = next < 0 ? -1 : next + 1;
    }
    if (start < 0)
        return std::nullopt;
    const qsizetype end = data.indexOf('\n', start);
    const QString text = QString::fromUtf8(data.mid(start, end < 0 ? -1 : end - start));
    // With column 5 the indexes 0 to 4 are looked at; a control character at index 2 is reported
    // as column 3.
    for (qsizetype i = 0; i < text.size() && i < column; ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x20 && c != u'\t' && c != u'\r')
            return Control{c, i + 1};
    }
    return std::nullopt;
}

} // namespace

QString XmlElement::attribute(QAnyStringView attributeName, QAnyStringView attributeNs) const
{
    const XmlAttribute *a = find(attributes, attributeName, attributeNs);
    // An absent attribute and one with an empty value look the same here; hasAttribute tells them
    // apart.
    return a ? a->value : QString();
}

bool XmlElement::hasAttribute(QAnyStringView attributeName, QAnyStringView attributeNs) const
{
    return find(attributes, attributeName, attributeNs) != nullptr;
}

XmlTree XmlTree::fromFile(const QString &path, const Skipped &skipped)
{
    const QString shown = QDir::toNativeSeparators(path);
    // Throws, so the code after each check runs only when that check has passed.
    const auto refuse = [&](const QString &why) { throw platform::Error(NotImported(shown, why)); };
    const QFileInfo info(path);
    if (!info.exists())
        refuse(QStringLiteral("there is no such file."));
    if (!info.isFile())
        refuse(QStringLiteral("it is not a plain file."));
    // Before any of it is read.
    if (info.size() > MaxDocumentBytes)
        refuse(QStringLiteral("it is larger than 64 MiB (%1 bytes).").arg(info.size()));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        refuse(file.errorString());
    // A file that grew since is cut at the limit and refused below.
    const QByteArray data = file.read(MaxDocumentBytes + 1);
    // One byte more than the limit was asked for: 67108864 bytes pass, while 67108865 show that
    // the file is too large.
    if (data.size() > MaxDocumentBytes)
        refuse(QStringLiteral("it is larger than 64 MiB."));
    return fromData(data, shown, skipped);
}

XmlTree XmlTree::fromData(const QByteArray &data, const QString &shownName, const Skipped &skipped)
{
    // Made before the size check because refuse asks it for the position; nothing is parsed until
    // readNext.
    QXmlStreamReader reader(data);
    // Adds the position and the final full stop, so why comes without one.
    const auto refuse = [&](const QString &why) {
        throw platform::Error(NotImported(shownName,
            why + QStringLiteral(" (line %1, column %2).").arg(reader.lineNumber()).arg(reader.columnNumber())));
    };
    if (data.size() > MaxDocumentBytes)
        refuse(QStringLiteral("it is larger than 64 MiB"));
    XmlTree tree;
    // An element takes some 60 bytes of a document or more; the vector
    // grows past this only for a document that really holds more.
    tree.m_elements.reserve(size_t(std::min<qsizetype>(data.size() / 60, 1 << 18)));
    // The innermost open element that is kept, -1 outside the root. An index, since growth of the
    // vector would invalidate a pointer.
    int current = -1;
    int depth = 0;
    Names names;
    int count = 0;
    int skipping = 0; // depth inside a skipped element
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            refuse(QStringLiteral("it declares a document type, which a BPMN file has no need of; its entities are "
                                  "never read"));
            break;
        case QXmlStreamReader::EntityReference:
            refuse(QStringLiteral("it refers to the entity \"%1\", which is never read")
                       .arg(platform::ShownText(reader.name().toString())));
            break;
        case QXmlStreamReader::StartElement: {
            // Depth and count are taken before the skip test, so skipped content uses up the
            // limits too.
            if (++depth > MaxNesting)
                refuse(QStringLiteral("its elements are nested deeper than %1 levels").arg(MaxNesting));
            if (++count > MaxXmlElements)
                refuse(QStringLiteral("it holds more than %1 elements").arg(MaxXmlElements));
            // Inside a skipped element the predicate is no longer asked. Each start tag there adds
            // one and each end tag takes one off: a skipped element with one child goes 1, 2, 1,
            // 0.
            if (skipping > 0 || (skipped && skipped(reader.namespaceUri(), reader.name()))) {
                ++skipping;
                break;
            }
            XmlElement e;
            e.ns = names(reader.namespaceUri());
            e.name = names(reader.name());
            const QXmlStreamAttributes attributes = reader.attributes();
            e.attributes.reserve(size_t(attributes.size()));
            for (const QXmlStreamAttribute &a : attributes)
                e.attributes.push_back({names(a.namespaceUri()), names(a.name()), a.value().toString()});
            e.parent = current;
            e.line = reader.lineNumber();
            tree.m_elements.push_back(std::move(e));
            const int index = int(tree.m_elements.size()) - 1;
            if (current >= 0) {
                // Fetched after the push_back, which may have moved the elements.
                XmlElement &parent = tree.m_elements[size_t(current)];
                parent.children.push_back(index);
                // Only the text of a leaf is read: the rest is layout.
                parent.text.clear();
            }
            current = index;
            break;
        }
        case QXmlStreamReader::EndElement:
            --depth;
            if (skipping > 0) {
                --skipping;
                break;
            }
            // Returns to -1 when the root closes.
            current = tree.m_elements[size_t(current)].parent;
            break;
        case QXmlStreamReader::Characters:
            // Text may arrive in several pieces, hence the appending. Skipped children are not in
            // children, so "a", a skipped element and "b" leave the text "ab".
            if (current >= 0 && skipping == 0 && tree.m_elements[size_t(current)].children.empty())
                tree.m_elements[size_t(current)].text += reader.text();
            break;
        default:
            break;
        }
    }
    // An error also ends the loop, so it must be told apart from a complete document here.
    if (reader.hasError()) {
        // The reader quotes a control character it stopped at as nothing.
        if (const auto control = controlAt(data, reader.lineNumber(), reader.columnNumber()))
            throw platform::Error(ImportRefusal(shownName,
                QStringLiteral("в строке %1, столбце %2 стоит управляющий символ U+%3, которого в XML быть не может.")
                    .arg(reader.lineNumber())
                    .arg(control->column)
                    .arg(control->code, 4, 16, QLatin1Char('0'))));
        QString why = platform::ShownText(reader.errorString(), 200);
        if (why.endsWith(QLatin1Char('.')))
            why.chop(1);
        refuse(QStringLiteral("it is not well-formed XML: %1").arg(why));
    }
    // A well-formed document gets here without elements when skipped takes its root. Refusing it
    // keeps root() valid for every tree returned.
    if (tree.m_elements.empty())
        refuse(QStringLiteral("it holds no XML element"));
    return tree;
}

} // namespace bpmn
