#include "formats/gpx/GPXEventReader.h"

#include "formats/gpx/GPXImportParserError.h"

namespace wl {

namespace {

// The reader's own failures become the GPX readers' error; a handler's exception passes.
template <typename Pass> qint64 gpxPass(Pass&& pass)
{
    try {
        return pass();
    } catch (const XmlReadError& error) {
        throw GPXImportParserError::parsingFailed(error.description());
    }
}

} // namespace

qint64 GPXEventReader::read(const QByteArray& data, GPXEventHandler& handler)
{
    return gpxPass([&] { return XmlEventReader::read(data, handler, maximumDepth); });
}

qint64 GPXEventReader::read(QIODevice& device, GPXEventHandler& handler)
{
    return gpxPass([&] { return XmlEventReader::read(device, handler, maximumDepth); });
}

} // namespace wl
