/*
 * Turns XML bytes into a tree of nodes and writes such a tree back. Parsing streams reader events
 * into a builder that keeps the open elements on a stack and hands each finished node to its
 * parent; reader errors leave as XmlParseError. Serializing walks the top-level nodes and recurses
 * through their children. The chosen layout decides whether blank text is content to be preserved
 * or mere spacing that the writer replaces with its own.
 */
#include "themes/XmlDocument.h"

#include "platform/XmlEventReader.h"

#include <QXmlStreamWriter>

namespace wl {

namespace {

// Builds the nodes of a document from the events of one pass. The reader gathers the
// text between two tags into one piece and keeps CDATA sections, comments and processing
// instructions apart, as the nodes do; white space outside the root element is not
// reported.
class DocumentBuilder final : public XmlEventHandler {
public:
    explicit DocumentBuilder(XmlDocument& document)
        : m_document(document)
    {
    }

    bool takesMarkup() const override { return true; }

    // The element stays on the stack until its end tag, because its children are still to come.
    // Attributes are copied in reader order, which serializing repeats.
    void startTag(QStringView name, const XmlAttributes& attributes) override
    {
        XmlNode element = XmlNode::element(name.toString());
        element.attributes.reserve(attributes.size());
        for (qsizetype i = 0; i < attributes.size(); ++i)
            element.attributes.append({ attributes.name(i), attributes.value(i) });
        m_open.push_back(std::move(element));
    }

    void endElement(QStringView) override
    {
        // The element must leave the stack before it is appended, or it would become its own
        // child. For <a><b/></a>, b is moved into a at b's end, and a reaches the document's nodes
        // at its own end. The name is not checked here: the builder relies on the reader to pair
        // the tags.
        XmlNode finished = std::move(m_open.back());
        m_open.pop_back();
        append(std::move(finished));
    }

    void characters(QStringView text) override { append(XmlNode::text(text.toString())); }

    void cdata(QStringView text) override
    {
        XmlNode node = XmlNode::text(text.toString());
        node.kind = XmlNode::Kind::cdata;
        append(std::move(node));
    }

    void comment(QStringView text) override
    {
        XmlNode node;
        node.kind = XmlNode::Kind::comment;
        node.value = text.toString();
        append(std::move(node));
    }

    void processingInstruction(QStringView target, QStringView data) override
    {
        XmlNode node;
        node.kind = XmlNode::Kind::processingInstruction;
        node.name = target.toString();
        node.value = data.toString();
        append(std::move(node));
    }

private:
    // A finished node goes into its parent, or to the top level outside the root.
    void append(XmlNode node)
    {
        if (m_open.empty())
            m_document.nodes.push_back(std::move(node));
        else
            m_open.back().children.push_back(std::move(node));
    }

    XmlDocument& m_document;
    // The open elements, innermost last.
    std::vector<XmlNode> m_open;
};

// Also true for an empty string, so the indented layout treats empty text as blank.
bool isWhitespaceOnly(const QString& text)
{
    for (QChar c : text) {
        if (!c.isSpace())
            return false;
    }
    return true;
}

// Writes a node and, by recursion, everything below it. Parsed trees are at most maxDepth levels
// deep; a tree built by hand has no such bound here.
void writeNode(QXmlStreamWriter& writer, const XmlNode& node, XmlDocument::Layout layout)
{
    switch (node.kind) {
    case XmlNode::Kind::text:
        // The writer adds its own line breaks and indentation in this layout, so the old spacing
        // would double up with them.
        if (layout == XmlDocument::Layout::indented && isWhitespaceOnly(node.value))
            return;
        writer.writeCharacters(node.value);
        return;
    case XmlNode::Kind::cdata:
        writer.writeCDATA(node.value);
        return;
    case XmlNode::Kind::comment:
        writer.writeComment(node.value);
        return;
    case XmlNode::Kind::processingInstruction:
        writer.writeProcessingInstruction(node.name, node.value);
        return;
    case XmlNode::Kind::element:
        break;
    }
    // Must be known before the tag is written, since the writer has separate calls for an open and
    // a self-closing element. With the indented layout, an element holding only spaces counts as
    // empty; a CDATA section or comment counts as content even when blank.
    bool hasContent = false;
    for (const XmlNode& child : node.children) {
        if (layout == XmlDocument::Layout::asParsed || child.kind != XmlNode::Kind::text
            || !isWhitespaceOnly(child.value))
            hasContent = true;
    }
    if (hasContent)
        writer.writeStartElement(node.name);
    else
        writer.writeEmptyElement(node.name);
    // Attributes have to follow the start tag at once, before any child is written.
    for (const XmlAttribute& attribute : node.attributes)
        writer.writeAttribute(attribute.name, attribute.value);
    // A self-closing element needs no end call; writeEndElement here would close the parent
    // instead.
    if (!hasContent)
        return;
    for (const XmlNode& child : node.children)
        writeNode(writer, child, layout);
    writer.writeEndElement();
}

} // namespace

XmlParseError::XmlParseError(const QString& description)
    : std::runtime_error(description.toStdString())
{
}

XmlDocument XmlDocument::parse(const QByteArray& bytes)
{
    XmlDocument document;
    DocumentBuilder builder(document);
    try {
        XmlEventReader::read(bytes, builder, maxDepth);
    } catch (const XmlReadError& error) {
        // Two refusals get wording of this class, with the reader's line and column added; other
        // kinds pass on the reader's own description.
        switch (error.kind()) {
        case XmlReadError::Kind::documentType:
            throw XmlParseError(XmlReadError::located(
                QStringLiteral("Document type declarations are not allowed"), error.line(), error.column()));
        case XmlReadError::Kind::tooDeep:
            throw XmlParseError(XmlReadError::located(
                QStringLiteral("Elements are nested deeper than %1 levels").arg(maxDepth), error.line(),
                error.column()));
        default:
            throw XmlParseError(error.description());
        }
    }
    return document;
}

// The pointer leads into `nodes`, so it holds only until that vector is changed or destroyed.
// Comments and processing instructions before the root are skipped.
const XmlNode* XmlDocument::rootElement() const
{
    for (const XmlNode& node : nodes) {
        if (node.isElement())
            return &node;
    }
    return nullptr;
}

QByteArray XmlDocument::serialize(Layout layout) const
{
    QByteArray bytes;
    QXmlStreamWriter writer(&bytes);
    writer.setAutoFormatting(layout == Layout::indented);
    writer.setAutoFormattingIndent(2);
    writer.writeStartDocument(QStringLiteral("1.0"));
    bool beforeRoot = true;
    for (const XmlNode& node : nodes) {
        // The reader reports no white space before the root element: each item there
        // (comment, processing instruction, the root itself) goes on a line of its own.
        if (beforeRoot && layout == Layout::asParsed && node.kind != XmlNode::Kind::text)
            writer.writeCharacters(QStringLiteral("\n"));
        writeNode(writer, node, layout);
        // Cleared only after the root is written, so the root still gets its line break while
        // nodes after it get none.
        if (node.isElement())
            beforeRoot = false;
    }
    writer.writeEndDocument();
    return bytes;
}

} // namespace wl
