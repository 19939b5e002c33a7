#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace wl {

struct XmlAttribute {
    QString name; // as written, prefix included
    QString value;

    friend bool operator==(const XmlAttribute&, const XmlAttribute&) = default;
};

// One node of a parsed XML document. Text between elements is kept even when it is only
// white space, so that a document written back keeps its layout.
struct XmlNode {
    enum class Kind { element, text, cdata, comment, processingInstruction };

    Kind kind = Kind::element;
    QString name; // element name as written, or the target of a processing instruction
    QString value; // text, comment or processing-instruction data
    QList<XmlAttribute> attributes; // elements only, in document order
    std::vector<XmlNode> children; // elements only

    static XmlNode element(const QString& name);
    static XmlNode text(const QString& text);

    bool isElement() const { return kind == Kind::element; }
    // The element's direct child elements, in document order.
    std::vector<const XmlNode*> childElements() const;
    // The first direct child element whose lower-cased name is `lowerCaseName`.
    const XmlNode* firstChildElement(QStringView lowerCaseName) const;
    // The value of the attribute with exactly this name.
    std::optional<QString> attribute(QStringView name) const;
    // Every descendant text (and CDATA) concatenated in document order.
    QString textContent() const;

    // Adds a child and returns it, for building documents.
    XmlNode& append(XmlNode child);
    void setAttribute(const QString& name, const QString& value);

    friend bool operator==(const XmlNode&, const XmlNode&) = default;
};

} // namespace wl
