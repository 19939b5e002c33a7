#pragma once

#include "formats/gpx/GPXEventReader.h"
#include "model/GPXRoute.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace wl {

// The simple route reader: the named routes of a GPX file (in practice the navigator's
// Current.gpx), each as the line the navigator calculated, made of the road-following
// points stored as gpxx:rpt under its route points. The route points' own positions are
// not part of the line. Names are matched as written, prefix included, so road points
// count only as "gpxx:rpt". A route without a name is left out.
//
// One parser reads one file; parse() throws GPXParserError when the file is not
// well-formed XML.
class GPXParser : private GPXEventHandler {
public:
    GPXParser() = default;

    QList<GPXRoute> parse(const QByteArray& data);

private:
    void startTag(QStringView name, const GPXAttributes& attributes) override;
    void characters(QStringView text) override;
    void endElement(QStringView name) override;

    QList<GPXRoute> m_routes;
    std::optional<QString> m_currentRouteName;
    QList<GPXPoint> m_currentPoints;
    bool m_insideRoute = false;
    bool m_insideRoutePoint = false;
    bool m_insideExtensions = false;
    bool m_capturingRouteName = false;
};

} // namespace wl
