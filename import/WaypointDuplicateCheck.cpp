/*
 * Decides for each waypoint of an import whether it is skipped, renamed or left as it is.
 * existingWaypoints() lists the named waypoints of the navigator, and mark() compares the import
 * with that list and with what it has let through so far, so earlier waypoints affect later ones.
 */
#include "import/WaypointDuplicateCheck.h"

#include <QHash>

namespace wl {

namespace {

using namespace Qt::StringLiterals;

// A name at a position; -0.0 counts as 0.0, as the comparison of the numbers does.
struct NamedPosition {
    // Held in lower case, so that names differing only in case compare equal.
    QString name;
    double latitude = 0;
    double longitude = 0;
    friend bool operator==(const NamedPosition&, const NamedPosition&) = default;
};

size_t qHash(const NamedPosition& key, size_t seed = 0)
{
    // Adding 0.0 turns -0.0 into 0.0: keys that compare equal must hash alike.
    return qHashMulti(seed, key.name, key.latitude + 0.0, key.longitude + 0.0);
}

} // namespace

QList<WaypointDuplicateCheck::ExistingWaypoint> WaypointDuplicateCheck::existingWaypoints(
    const CurrentGPXListing& currentGPX)
{
    QList<ExistingWaypoint> waypoints;
    for (const CurrentGPXListing::Waypoint& waypoint : currentGPX.waypoints) {
        if (waypoint.name)
            waypoints.append({ waypoint.name->toLower(), waypoint.coordinate.latitude, waypoint.coordinate.longitude });
    }
    return waypoints;
}

QList<GPXImportWaypoint> WaypointDuplicateCheck::mark(
    const QList<GPXImportWaypoint>& waypoints, const QList<ExistingWaypoint>& existing)
{
    QSet<QString> taken;
    QSet<NamedPosition> onNavigator;
    for (const ExistingWaypoint& waypoint : existing) {
        // Must be in lower case already, as existingWaypoints() delivers it.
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
        // Tested before the name alone, since a duplicate would match there too and be renamed
        // instead of skipped. The coordinates must be exactly equal.
        if (onNavigator.contains(here) || accepted.contains(here)) {
            waypoint.conflictResolution = WaypointConflictResolution::skip();
            waypoint.shouldImport = false;
        } else if (taken.contains(lower)) {
            qint64& n = nextNumber[lower];
            // A new entry starts at 0, but numbering begins at 1.
            n = std::max<qint64>(n, 1);
            QString candidate;
            // With "camp" and "camp 1" taken, Camp becomes "Camp 2", and the next Camp starts at
            // 3.
            for (;; ++n) {
                candidate = waypoint.name + u' ' + QString::number(n);
                if (!taken.contains(candidate.toLower()))
                    break;
            }
            ++n;
            waypoint.conflictResolution = WaypointConflictResolution::rename(candidate);
            // A later waypoint that is itself called "Camp 2" now finds its name taken.
            taken.insert(candidate.toLower());
            accepted.insert({ candidate.toLower(), here.latitude, here.longitude });
        } else {
            // Clears a resolution the waypoint came with; shouldImport keeps its value.
            waypoint.conflictResolution.reset();
            taken.insert(lower);
            accepted.insert(here);
        }
    }
    return marked;
}

QString WaypointDuplicateCheck::uniqueWaypointName(const QString& name, const QSet<QString>& taken)
{
    // Expects taken in lower case and does not add the result to it. The loop ends because a
    // finite set cannot hold every number.
    for (qint64 n = 1;; ++n) {
        const QString candidate = name + u' ' + QString::number(n);
        if (!taken.contains(candidate.toLower()))
            return candidate;
    }
}

} // namespace wl
