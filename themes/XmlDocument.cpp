#include "themes/XmlDocument.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace wl {

namespace {

QString describeAt(const QXmlStreamReader& reader, const QString& what)
{
    return QStringLiteral("%1 (line %2, column %3)").arg(what).arg(reader.lineNumber()).arg(reader.columnNumber());
}

bool isWhitespaceOnly(const QString& text)
{
    for (QChar c : text) {
        if (!c.isSpace())
            return false;
    }
    return true;
}

void writeNode(QXmlStreamWriter& writer, const XmlNode& node, XmlDocument::Layout layout)
{
    switch (node.kind) {
    case XmlNode::Kind::text:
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
    for (const XmlAttribute& attribute : node.attributes)
        writer.writeAttribute(attribute.name, attribute.value);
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
    QXmlStreamReader reader(bytes);
    reader.setNamespaceProcessing(false);

    XmlDocument document;
    // The open elements, innermost last; a finished element moves into its parent.
    std::vector<XmlNode> open;
    auto appendNode = [&](XmlNode node) {
        if (open.empty())
            document.nodes.push_back(std::move(node));
        else
            open.back().children.push_back(std::move(node));
    };

    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            if (int(open.size()) >= maxDepth) {
                throw XmlParseError(
                    describeAt(reader, QStringLiteral("Elements are nested deeper than %1 levels").arg(maxDepth)));
            }
            XmlNode element = XmlNode::element(reader.qualifiedName().toString());
            const QXmlStreamAttributes attributes = reader.attributes();
            for (const QXmlStreamAttribute& attribute : attributes)
                element.attributes.append({ attribute.qualifiedName().toString(), attribute.value().toString() });
            open.push_back(std::move(element));
            break;
        }
        case QXmlStreamReader::EndElement: {
            XmlNode finished = std::move(open.back());
            open.pop_back();
            appendNode(std::move(finished));
            break;
        }
        case QXmlStreamReader::Characters: {
            XmlNode text = XmlNode::text(reader.text().toString());
            if (reader.isCDATA())
                text.kind = XmlNode::Kind::cdata;
            appendNode(std::move(text));
            break;
        }
        case QXmlStreamReader::Comment: {
            XmlNode comment;
            comment.kind = XmlNode::Kind::comment;
            comment.value = reader.text().toString();
            appendNode(std::move(comment));
            break;
        }
        case QXmlStreamReader::ProcessingInstruction: {
            XmlNode instruction;
            instruction.kind = XmlNode::Kind::processingInstruction;
            instruction.name = reader.processingInstructionTarget().toString();
            instruction.value = reader.processingInstructionData().toString();
            appendNode(std::move(instruction));
            break;
        }
        case QXmlStreamReader::DTD:
            throw XmlParseError(describeAt(reader, QStringLiteral("Document type declarations are not allowed")));
        case QXmlStreamReader::EntityReference:
            throw XmlParseError(
                describeAt(reader, QStringLiteral("Undeclared entity '%1'").arg(reader.name().toString())));
        case QXmlStreamReader::Invalid:
        case QXmlStreamReader::NoToken:
        case QXmlStreamReader::StartDocument:
        case QXmlStreamReader::EndDocument:
            break;
        }
    }
    if (reader.hasError())
        throw XmlParseError(describeAt(reader, reader.errorString()));
    return document;
}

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
        if (node.isElement())
            beforeRoot = false;
    }
    writer.writeEndDocument();
    return bytes;
}

} // namespace wl
