/*
 * Turns a checklist key into its English line and its hash, both by switching on the kind. The
 * kind decides which payload matters: a count, a route name or neither. A new kind that carries a
 * payload needs a case in both switches.
 */
#include "model/AnalysisHintKey.h"

namespace wl {

namespace {
// A count below 1 gives the bare label, so 0 waypoints reads "Waypoints" and 3 reads "3
// Waypoint(s)"; `counted` must bring its own leading space.
QString countedText(qint64 count, const QString& none, const QString& counted)
{
    return count < 1 ? none : QString::number(count) + counted;
}
} // namespace

QString AnalysisHintKey::displayText() const
{
    switch (m_kind) {
    case Kind::garminGpxExtensions:
        return QStringLiteral("Garmin GPX Extensions");
    case Kind::garminTripExtension:
        return QStringLiteral("Garmin Trip Extension");
    case Kind::routePointExtensions:
        return QStringLiteral("Route Point Extensions (road snapping)");
    case Kind::subclassNodes:
        return QStringLiteral("Subclass Nodes");
    case Kind::adventurousLevel:
        return QStringLiteral("Adventurous Level");
    case Kind::waypointsPresent:
        return countedText(m_count, QStringLiteral("Waypoints"), QStringLiteral(" Waypoint(s)"));
    case Kind::routesPresent:
        return countedText(m_count, QStringLiteral("Routes"), QStringLiteral(" Route(s)"));
    case Kind::tracksPresent:
        return countedText(m_count, QStringLiteral("Tracks"), QStringLiteral(" Track(s)"));
    case Kind::rpxCanBeGenerated:
        return QStringLiteral("Route point extensions can be generated for \"") + m_routeName + u'"';
    case Kind::elementsOutOfPlace:
        // Only exactly 1 takes the singular sentence; 0 would read "0 elements out of place were
        // left out".
        return m_count == 1 ? QStringLiteral("1 element out of place was left out")
                            : QString::number(m_count) + QStringLiteral(" elements out of place were left out");
    case Kind::waypointsWithoutPosition:
        return m_count == 1 ? QStringLiteral("1 waypoint without a valid position was left out")
                            : QString::number(m_count) + QStringLiteral(" waypoints without a valid position were left out");
    }
    return {};
}

size_t qHash(const AnalysisHintKey& key, size_t seed)
{
    QtPrivate::QHashCombine combine;
    // Mixing in the kind first keeps 3 routes and 3 tracks from hashing the same input.
    seed = combine(seed, int(key.kind()));
    switch (key.kind()) {
    case AnalysisHintKey::Kind::waypointsPresent:
    case AnalysisHintKey::Kind::routesPresent:
    case AnalysisHintKey::Kind::tracksPresent:
    case AnalysisHintKey::Kind::elementsOutOfPlace:
    case AnalysisHintKey::Kind::waypointsWithoutPosition:
        return combine(seed, key.count());
    case AnalysisHintKey::Kind::rpxCanBeGenerated:
        return combine(seed, key.routeName());
    // The factories leave count 0 and an empty name for these kinds, so the kind alone agrees with
    // equality.
    default:
        return seed;
    }
}

} // namespace wl
