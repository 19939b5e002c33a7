#include "formats/gpx/GPXEventReader.h"

#include "formats/gpx/GPXImportParserError.h"

#include <QBuffer>
#include <QXmlStreamReader>

namespace wl {

void GPXEventReader::read(const QByteArray& data, GPXEventHandler& handler)
{
    // Reading through a device lets the XML reader decode the bytes piece by piece;
    // handed the whole array it decodes everything up front, which for a large track
    // log doubles the time and the memory touched.
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    read(buffer, handler);
}

void GPXEventReader::read(QIODevice& device, GPXEventHandler& handler)
{
    QXmlStreamReader xml(&device);
    xml.setNamespaceProcessing(false);
    int depth = 0;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++depth > maximumDepth) {
                xml.raiseError(QStringLiteral("Elements are nested more than %1 levels deep").arg(maximumDepth));
                break;
            }
            handler.startElement(xml.qualifiedName(), xml.attributes());
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            handler.endElement(xml.qualifiedName());
            break;
        case QXmlStreamReader::Characters:
            handler.characters(xml.text());
            break;
        case QXmlStreamReader::DTD:
            xml.raiseError(QStringLiteral("Document type declarations are not supported"));
            break;
        case QXmlStreamReader::EntityReference:
            // Only entities declared in a DTD get here, and DTDs are refused above.
            xml.raiseError(QStringLiteral("Unresolved entity reference &%1;").arg(xml.name()));
            break;
        default:
            break;
        }
    }
    if (xml.hasError()) {
        const QString message
            = xml.errorString().isEmpty() ? QStringLiteral("Unknown parsing error") : xml.errorString();
        throw GPXImportParserError::parsingFailed(
            QStringLiteral("%1 (line %2, column %3)")
                .arg(message, QString::number(xml.lineNumber()), QString::number(xml.columnNumber())));
    }
}

} // namespace wl
