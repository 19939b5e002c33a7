#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QStringView>
#include <QXmlStreamAttributes>

namespace wl {

// What a GPX reader does with the events of one pass over a file. Element names and
// attribute names arrive exactly as written (prefix included); character data arrives
// with entities and character references resolved, CDATA sections included. The text
// between two tags arrives in one piece, except where a comment or a processing
// instruction splits it.
class GPXEventHandler {
public:
    virtual ~GPXEventHandler() = default;
    virtual void startElement(QStringView name, const QXmlStreamAttributes& attributes) = 0;
    virtual void characters(QStringView text) = 0;
    virtual void endElement(QStringView name) = 0;
};

// One streaming pass over the bytes of a GPX file without namespace processing, so
// names stay as written and undeclared prefixes are no error. Document type
// declarations (and with them any entity definitions) are refused and element nesting
// is capped, so a hostile file cannot make the reader expand or recurse without bound;
// the work per element grows linearly with its attributes, however many there are. Throws
// GPXImportParserError::parsingFailed with the XML parser's description and position when the file is not well-formed.
// An exception thrown by the handler ends the pass and reaches the caller unchanged.
class GPXEventReader {
public:
    static constexpr int maximumDepth = 512;

    static void read(const QByteArray& data, GPXEventHandler& handler);
    // The same pass over an open device, read piece by piece, so a large file never has
    // to sit in memory whole.
    static void read(QIODevice& device, GPXEventHandler& handler);
};

} // namespace wl
