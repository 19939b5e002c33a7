/*
 * Translates a previewed route into the query of a planner link. makeURL() first walks the points
 * to find the weighting of each leg, then writes the points with their names, kinds and differing
 * weightings, and last puts the address together and checks it. Garmin modes arrive as display
 * texts, which garminRoutingMode() turns into keys for the user's weight mapping. host() is
 * separate, so the caller reads the setting and passes the result in.
 */
#include "formats/gpx/KurvigerLinkBuilder.h"

#include "platform/CLocale.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "platform/UuidText.h"

#include <QList>
#include <QUrlQuery>

namespace wl::KurvigerLinkBuilder {

namespace {

// QUrlQuery takes values in their "pretty decoded" form: a "%" followed by two hex digits
// would pass as an escape, and a "+" stays as it is, which the planner (like every web
// form) reads as a space. Both are escaped first, so names arrive exactly as written.
QString queryValue(const QString& text)
{
    QString out;
    out.reserve(text.size());
    // For example "A+B 50%" becomes "A%2BB 50%25".
    for (const QChar c : text) {
        if (c == u'%')
            out += QLatin1String("%25");
        else if (c == u'+')
            out += QLatin1String("%2B");
        else
            out += c;
    }
    return out;
}

} // namespace

QString languageSegment(const QLocale& locale)
{
    static const QStringList supported { QStringLiteral("de"), QStringLiteral("en"), QStringLiteral("fr"),
        QStringLiteral("es"), QStringLiteral("nl"), QStringLiteral("it") };
    const QString code = QLocale::languageToCode(locale.language()).toLower();
    return supported.contains(code) ? code : QStringLiteral("en");
}

std::optional<GarminRoutingMode> garminRoutingMode(const GPXPreviewRoutePoint& point)
{
    if (!point.routingMode)
        return std::nullopt;
    const QString& mode = *point.routingMode;
    if (mode == u"Faster Time")
        return GarminRoutingMode::fasterTime;
    if (mode == u"Shorter Distance")
        return GarminRoutingMode::shorterDistance;
    if (mode == u"Direct")
        return GarminRoutingMode::direct;
    // "Adventurous" alone is not enough: without one of the four known levels the result is
    // nothing, and makeURL() then keeps the weighting it had.
    if (mode == u"Adventurous" && point.adventurousLevel) {
        const QString& level = *point.adventurousLevel;
        if (level == u"Level 1")
            return GarminRoutingMode::adventurousLevel1;
        if (level == u"Level 2")
            return GarminRoutingMode::adventurousLevel2;
        if (level == u"Level 3")
            return GarminRoutingMode::adventurousLevel3;
        if (level == u"Level 4")
            return GarminRoutingMode::adventurousLevel4;
    }
    return std::nullopt;
}

std::optional<QUrl> makeURL(
    const GPXPreviewItem& route, const KurvigerWeightMapping& weights, const QString& host, const QLocale& locale)
{
    if (route.type != GPXPreviewItemType::route || route.routePoints.isEmpty())
        return std::nullopt;
    const QList<GPXPreviewRoutePoint>& points = route.routePoints;

    // Each point's entry is the weighting of the leg that reaches it: the one chosen by the
    // last via point before it with a usable mode, or the default.
    QList<KurvigerWeight> legWeights;
    legWeights.reserve(points.size());
    KurvigerWeight running = weights.defaultWeight;
    for (const GPXPreviewRoutePoint& point : points) {
        // The weight is entered before the point's own mode is looked at, because that mode
        // governs the leg after it. With via A (Direct), shaping S and via B, the entries are the
        // default for A and Direct's weight for S and B. A mode absent from the mapping changes
        // nothing.
        legWeights.append(running);
        if (!point.isViaPoint)
            continue;
        if (const auto mode = garminRoutingMode(point)) {
            if (const auto found = weights.weights.constFind(*mode); found != weights.weights.cend())
                running = *found;
        }
    }

    QUrlQuery query;
    int unnamedVia = 0;
    int unnamedShaping = 0;
    for (qsizetype i = 0; i < points.size(); ++i) {
        const GPXPreviewRoutePoint& point = points[i];
        // The zero-based index ties the pname, shaping and weight entries to the point's position
        // among the repeated "point" entries, so no point may be skipped here.
        const QString index = QString::number(i);
        query.addQueryItem(QStringLiteral("point"),
            cformat("%.6f", point.coordinate.latitude) + u',' + cformat("%.6f", point.coordinate.longitude));
        QString name = point.name.value_or(QString()).trimmed();
        if (name.isEmpty()) {
            // Each kind has its own counter, which counts unnamed points only: unnamed via,
            // shaping and via points become "WP 1", "SP 1" and "WP 2".
            name = point.isViaPoint ? QStringLiteral("WP %1").arg(++unnamedVia)
                                    : QStringLiteral("SP %1").arg(++unnamedShaping);
        }
        query.addQueryItem(QStringLiteral("pname.") + index, queryValue(name));
        if (!point.isViaPoint)
            query.addQueryItem(QStringLiteral("shaping.") + index, QStringLiteral("true"));
        // No leg reaches the first point, and a leg with the default weight is covered by the
        // "weighting" entry below.
        if (i > 0 && legWeights[i] != weights.defaultWeight)
            query.addQueryItem(QStringLiteral("weight.") + index, rawValue(legWeights[i]));
    }
    query.addQueryItem(QStringLiteral("weighting"), rawValue(weights.defaultWeight));
    const QString title = route.name.trimmed();
    query.addQueryItem(QStringLiteral("document_title"), title.isEmpty() ? uuidText(route.id) : queryValue(title));

    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(host, QUrl::StrictMode);
    url.setPath(QStringLiteral("/") + languageSegment(locale) + QStringLiteral("/plan"));
    url.setQuery(query);
    // In strict mode a malformed host is refused and leaves the host empty, which is caught here.
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

QString host(const Settings& settings)
{
    const auto stored = settings.string(SettingsKeys::kurvigerHost);
    if (!stored)
        return defaultHost;
    QUrl probe;
    probe.setScheme(QStringLiteral("https"));
    probe.setHost(*stored, QUrl::StrictMode);
    // QUrl lower-cases a host, hence the comparison in lower case: "Planner.Test" is accepted and
    // returned as "planner.test". A text that QUrl refuses or reads as a different host gives the
    // default.
    if (!probe.isValid() || probe.host().isEmpty() || probe.host() != stored->toLower())
        return defaultHost;
    return probe.host();
}

} // namespace wl::KurvigerLinkBuilder
