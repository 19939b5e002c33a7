/*
 * Turns the events of one GPX document into named routes. Start tags raise flags that tell where
 * the reader stands, characters() gathers text only while a route's own name is open, and the
 * closing rte tag assembles the route. A failure of the event reader is rethrown as GPXParserError
 * with the same reason.
 */
#include "formats/gpx/GPXParser.h"

#include "formats/gpx/GPXDialect.h"
#include "formats/gpx/GPXImportParserError.h"
#include "formats/gpx/GPXParserError.h"

namespace wl {

QList<GPXRoute> GPXParser::parse(const QByteArray& data)
{
    try {
        GPXEventReader::readDocument(data, *this);
    } catch (const GPXImportParserError& e) {
        throw GPXParserError::parsingFailed(e.reason());
    }
    return std::move(m_routes);
}

void GPXParser::startTag(QStringView name, const GPXAttributes& attributes)
{
    if (name == u"gpxx:rpt") {
        const auto lat = gpx::latitudeAttribute(attributes);
        const auto lon = gpx::longitudeAttribute(attributes);
        if (lat && lon)
            m_currentPoints.append(GPXPoint { *lat, *lon });
    } else if (name == u"rtept") {
        m_insideRoutePoint = true;
    } else if (name == u"extensions") {
        m_insideExtensions = true;
    } else if (name == u"name") {
        // A name inside a route point or an extension block belongs to that element and must not
        // end up in the route's name.
        if (m_insideRoute && !m_insideRoutePoint && !m_insideExtensions)
            m_capturingRouteName = true;
    } else if (name == u"rte") {
        m_insideRoute = true;
        m_currentRouteName.reset();
        m_currentPoints.clear();
    }
}

void GPXParser::characters(QStringView text)
{
    if (!m_capturingRouteName)
        return;
    // The text of one element can come in several pieces: the first creates the string, later ones
    // extend it.
    if (m_currentRouteName)
        *m_currentRouteName += text;
    else
        m_currentRouteName = text.toString();
}

void GPXParser::endElement(QStringView name)
{
    if (name == u"rte") {
        if (m_currentRouteName)
            m_routes.append(
                GPXRoute { QUuid::createUuid(), m_currentRouteName->trimmed(), std::exchange(m_currentPoints, {}) });
        m_insideRoute = false;
        m_currentRouteName.reset();
        m_currentPoints.clear();
    } else if (name == u"name") {
        m_capturingRouteName = false;
    } else if (name == u"rtept") {
        m_insideRoutePoint = false;
    } else if (name == u"extensions") {
        m_insideExtensions = false;
    }
}

} // namespace wl
