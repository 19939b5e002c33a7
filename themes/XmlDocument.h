#pragma once

#include "themes/XmlNode.h"

#include <QByteArray>

#include <stdexcept>
#include <vector>

namespace wl {

// Bytes that are not a well-formed XML document, or one this reader refuses; what() is
// the parser's description of the fault with its line and column.
class XmlParseError : public std::runtime_error {
public:
    explicit XmlParseError(const QString& description);
    QString description() const { return QString::fromStdString(what()); }
};

// A small document model over the platform's XML event reader and Qt's XML writer.
// Parsing keeps every node the reader reports (elements, attributes in order, text
// including white space between elements, CDATA, comments, processing instructions), so
// parse → serialize gives back the same document. Names are taken as written (no
// namespace processing). A parse takes time linear in the document, also for an element
// with any number of attributes.
//
// Document type declarations are refused: the files read here never need one, and a
// declaration is how entity expansion and outside references get in. Elements may nest
// at most `maxDepth` levels.
class XmlDocument {
public:
    static constexpr int maxDepth = 256;

    // Nodes outside the root element (comments, processing instructions, white space)
    // and the root itself, in document order.
    std::vector<XmlNode> nodes;

    // Throws XmlParseError.
    static XmlDocument parse(const QByteArray& bytes);

    // The first element at the top level, if any.
    const XmlNode* rootElement() const;

    enum class Layout {
        asParsed, // text nodes written as they are; before the root, one line break per item
        indented, // one element per line, children indented; white-space-only text dropped
    };
    // UTF-8 with an XML declaration (version 1.0, encoding UTF-8). Elements without
    // children are written as one self-closing tag.
    QByteArray serialize(Layout layout = Layout::asParsed) const;
};

} // namespace wl
