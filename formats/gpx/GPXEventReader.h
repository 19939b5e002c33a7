#pragma once

#include "platform/XmlEventReader.h"

namespace wl {

// The GPX readers take the events of the platform's XML event reader.
using GPXAttributes = XmlAttributes;
using GPXEventHandler = XmlEventHandler;

// One streaming pass over the bytes of a GPX file (see XmlEventReader): names stay as
// written, document type declarations are refused and elements nest at most
// `maximumDepth` levels. Throws GPXImportParserError::parsingFailed with the XML
// parser's description and position when the file is not well-formed or is refused. An
// exception thrown by the handler ends the pass and reaches the caller unchanged.
class GPXEventReader {
public:
    static constexpr int maximumDepth = 512;

    // The bytes the XML parser scanned in all, as XmlEventReader counts them.
    static qint64 read(const QByteArray& data, GPXEventHandler& handler);
    static qint64 read(QIODevice& device, GPXEventHandler& handler);
};

} // namespace wl
