#pragma once

#include "model/GPXPreviewItem.h"
#include "model/GarminRoutingMode.h"
#include "model/KurvigerWeight.h"

#include <QLocale>
#include <QString>
#include <QUrl>

#include <optional>

namespace wl {

class Settings;

// The web link that hands a route to the Kurviger planner: its plan page with every route
// point, their names, which of them are shaping points, the planner's weighting of each
// leg, a default weighting and a title. Reads no settings itself: the caller passes the
// user's weightings (KurvigerWeights::mapping) and the planner's host (host()).
namespace KurvigerLinkBuilder {

// The planner's public web address, used while the user has not set another host.
inline const QString defaultHost = QStringLiteral("kurviger.com");

// The link for a route item, or nothing when the item is not a route, has no route points
// or the parts do not make a valid address. `locale` chooses the language of the page.
std::optional<QUrl> makeURL(const GPXPreviewItem& route, const KurvigerWeightMapping& weights,
    const QString& host = defaultHost, const QLocale& locale = QLocale());

// "de", "en", "fr", "es", "nl" or "it" from the locale's language; "en" for every other.
QString languageSegment(const QLocale& locale = QLocale());

// The routing mode of a via point from its display texts ("Faster Time", "Shorter
// Distance", "Direct", or "Adventurous" with "Level 1" to "Level 4"); nothing otherwise.
std::optional<GarminRoutingMode> garminRoutingMode(const GPXPreviewRoutePoint& point);

// The host stored under kurviger.host when it is a plain host name (no scheme, port,
// user, path or query: the setting must not be able to reshape the link), else the
// default host.
QString host(const Settings& settings);

} // namespace KurvigerLinkBuilder

} // namespace wl
