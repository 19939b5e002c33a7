#include "import/WaypointDuplicateCheck.h"

#include "formats/gpx/GPXEventReader.h"
#include "platform/CLocale.h"

#include <QHash>

namespace wl {

namespace {

using namespace Qt::StringLiterals;

// A name at a position; -0.0 counts as 0.0, as the comparison of the numbers does.
struct NamedPosition {
    QString name;
    double latitude = 0;
    double longitude = 0;
    friend bool operator==(const NamedPosition&, const NamedPosition&) = default;
};

size_t qHash(const NamedPosition& key, size_t seed = 0)
{
    return qHashMulti(seed, key.name, key.latitude + 0.0, key.longitude + 0.0);
}

class WaypointCollector final : public GPXEventHandler {
public:
    QList<WaypointDuplicateCheck::ExistingWaypoint> waypoints;

    void startTag(QStringView name, const GPXAttributes& attributes) override
    {
        ++m_depth;
        if (name == u"wpt" && !m_inWaypoint) {
            m_inWaypoint = true;
            m_waypointDepth = m_depth;
            m_name.reset();
            m_latitude = number(attributes, "lat");
            m_longitude = number(attributes, "lon");
        } else if (m_inWaypoint && m_depth == m_waypointDepth + 1 && name == u"name") {
            m_inName = true;
            m_text.clear();
        }
    }
    void characters(QStringView text) override
    {
        if (m_inName)
            m_text += text;
    }
    void endElement(QStringView name) override
    {
        if (m_inName && m_depth == m_waypointDepth + 1 && name == u"name") {
            m_inName = false;
            if (!m_name)
                m_name = m_text;
        } else if (m_inWaypoint && m_depth == m_waypointDepth) {
            m_inWaypoint = false;
            if (m_name && m_latitude && m_longitude)
                waypoints.append({ m_name->toLower(), *m_latitude, *m_longitude });
        }
        --m_depth;
    }

private:
    static std::optional<double> number(const GPXAttributes& attributes, QByteArrayView name)
    {
        const std::optional<QByteArrayView> value = attributes.utf8Value(name);
        if (!value)
            return std::nullopt;
        return parseDouble(QString::fromUtf8(*value));
    }

    int m_depth = 0;
    int m_waypointDepth = 0;
    bool m_inWaypoint = false;
    bool m_inName = false;
    QString m_text;
    std::optional<QString> m_name;
    std::optional<double> m_latitude;
    std::optional<double> m_longitude;
};

} // namespace

QList<WaypointDuplicateCheck::ExistingWaypoint> WaypointDuplicateCheck::existingWaypoints(const QByteArray& currentGPX)
{
    WaypointCollector collector;
    if (currentGPX.isEmpty())
        return {};
    try {
        GPXEventReader::readDocument(currentGPX, collector);
    } catch (...) {
        // A damaged file still tells which waypoints stood before the damage.
    }
    return collector.waypoints;
}

QList<GPXImportWaypoint> WaypointDuplicateCheck::mark(
    const QList<GPXImportWaypoint>& waypoints, const QList<ExistingWaypoint>& existing)
{
    QSet<QString> taken;
    QSet<NamedPosition> onNavigator;
    for (const ExistingWaypoint& waypoint : existing) {
        taken.insert(waypoint.name);
        onNavigator.insert({ waypoint.name, waypoint.latitude, waypoint.longitude });
    }
    QSet<NamedPosition> accepted;
    // Per lower-case name, the number to try first: every lower number was found taken,
    // and taken names are never given back.
    QHash<QString, qint64> nextNumber;

    QList<GPXImportWaypoint> marked = waypoints;
    for (GPXImportWaypoint& waypoint : marked) {
        const QString lower = waypoint.name.toLower();
        const NamedPosition here { lower, waypoint.coordinate.latitude, waypoint.coordinate.longitude };
        if (onNavigator.contains(here) || accepted.contains(here)) {
            waypoint.conflictResolution = WaypointConflictResolution::skip();
            waypoint.shouldImport = false;
        } else if (taken.contains(lower)) {
            qint64& n = nextNumber[lower];
            n = std::max<qint64>(n, 1);
            QString candidate;
            for (;; ++n) {
                candidate = waypoint.name + u' ' + QString::number(n);
                if (!taken.contains(candidate.toLower()))
                    break;
            }
            ++n;
            waypoint.conflictResolution = WaypointConflictResolution::rename(candidate);
            taken.insert(candidate.toLower());
            accepted.insert({ candidate.toLower(), here.latitude, here.longitude });
        } else {
            waypoint.conflictResolution.reset();
            taken.insert(lower);
            accepted.insert(here);
        }
    }
    return marked;
}

QString WaypointDuplicateCheck::uniqueWaypointName(const QString& name, const QSet<QString>& taken)
{
    for (qint64 n = 1;; ++n) {
        const QString candidate = name + u' ' + QString::number(n);
        if (!taken.contains(candidate.toLower()))
            return candidate;
    }
}

} // namespace wl
