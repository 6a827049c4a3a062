#pragma once

#include <QByteArray>
#include <QAnyStringView>
#include <QString>

#include <functional>
#include <vector>

namespace bpmn {

// Limits a document from outside must keep before any of it is used.
inline constexpr qint64 MaxDocumentBytes = 64 * 1024 * 1024;
inline constexpr int MaxNesting = 64;
// A model of 256 elements on each of thousands of levels writes far fewer;
// more only cost memory.
inline constexpr int MaxXmlElements = 2000000;

// Names and namespaces are shared among the elements that have them, so
// that an element costs little more than its attribute values.
struct XmlAttribute
{
    QString ns;
    QString name;
    QString value;
};

struct XmlElement
{
    QString ns;
    QString name;
    std::vector<XmlAttribute> attributes;
    QString text; // the characters of an element without child elements
    int parent = -1;
    std::vector<int> children;
    qint64 line = 0;

    bool is(QAnyStringView wantedNs, QAnyStringView wantedName) const
    {
        return QAnyStringView::compare(name, wantedName) == 0 && QAnyStringView::compare(ns, wantedNs) == 0;
    }
    // An attribute's value, empty when there is none; without a namespace
    // unless one is given.
    QString attribute(QAnyStringView attributeName, QAnyStringView attributeNs = {}) const;
    bool hasAttribute(QAnyStringView attributeName, QAnyStringView attributeNs = {}) const;
};

// A whole XML document read into memory, refused at once when it is larger
// than MaxDocumentBytes, declares a document type (so that no entity, inner
// or outer, is ever expanded), nests deeper than MaxNesting, holds more
// than MaxXmlElements elements or is not well-formed (with the line and
// column). Errors are platform::Error with "The BPMN file <name> was not
// imported: " before them.
class XmlTree
{
public:
    // Elements for which skipped answers true are read and checked as any,
    // but neither they nor their content are kept.
    using Skipped = std::function<bool(QStringView ns, QStringView name)>;
    static XmlTree fromFile(const QString &path, const Skipped &skipped = {});
    static XmlTree fromData(const QByteArray &data, const QString &shownName, const Skipped &skipped = {});

    const XmlElement &root() const { return m_elements.front(); }
    const XmlElement &at(int i) const { return m_elements[size_t(i)]; }
    int size() const { return int(m_elements.size()); }

private:
    std::vector<XmlElement> m_elements;
};

// The message of a refused import.
QString NotImported(const QString &shownName, const QString &why);
// The same in the words of the newer messages.
QString ImportRefusal(const QString &shownName, const QString &why);

} // namespace bpmn
