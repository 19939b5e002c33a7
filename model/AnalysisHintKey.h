#pragma once

#include <QHashFunctions>
#include <QString>

namespace wl {

// What one line of the analysis checklist is about.
class AnalysisHintKey {
public:
    // In declaration order; the position feeds the hash.
    enum class Kind {
        garminGpxExtensions,
        garminTripExtension,
        routePointExtensions,
        subclassNodes,
        adventurousLevel,
        waypointsPresent,
        routesPresent,
        tracksPresent,
        rpxCanBeGenerated,
        elementsOutOfPlace,
        waypointsWithoutPosition,
    };

    static AnalysisHintKey garminGpxExtensions() { return AnalysisHintKey(Kind::garminGpxExtensions); }
    static AnalysisHintKey garminTripExtension() { return AnalysisHintKey(Kind::garminTripExtension); }
    static AnalysisHintKey routePointExtensions() { return AnalysisHintKey(Kind::routePointExtensions); }
    static AnalysisHintKey subclassNodes() { return AnalysisHintKey(Kind::subclassNodes); }
    static AnalysisHintKey adventurousLevel() { return AnalysisHintKey(Kind::adventurousLevel); }
    static AnalysisHintKey waypointsPresent(qint64 count) { return AnalysisHintKey(Kind::waypointsPresent, count); }
    static AnalysisHintKey routesPresent(qint64 count) { return AnalysisHintKey(Kind::routesPresent, count); }
    static AnalysisHintKey tracksPresent(qint64 count) { return AnalysisHintKey(Kind::tracksPresent, count); }
    // Elements where GPX does not allow them, left out with everything inside them.
    static AnalysisHintKey elementsOutOfPlace(qint64 count)
    {
        return AnalysisHintKey(Kind::elementsOutOfPlace, count);
    }
    // Waypoints without a valid latitude and longitude, which no step shows or imports.
    static AnalysisHintKey waypointsWithoutPosition(qint64 count)
    {
        return AnalysisHintKey(Kind::waypointsWithoutPosition, count);
    }
    static AnalysisHintKey rpxCanBeGenerated(QString routeName)
    {
        return AnalysisHintKey(Kind::rpxCanBeGenerated, 0, std::move(routeName));
    }

    Kind kind() const { return m_kind; }
    // The count of waypointsPresent, routesPresent, tracksPresent, elementsOutOfPlace and
    // waypointsWithoutPosition.
    qint64 count() const { return m_count; }
    // The route name of rpxCanBeGenerated.
    const QString& routeName() const { return m_routeName; }

    // The checklist line's text.
    QString displayText() const;

    friend bool operator==(const AnalysisHintKey&, const AnalysisHintKey&) = default;

private:
    explicit AnalysisHintKey(Kind kind, qint64 count = 0, QString routeName = {})
        : m_kind(kind)
        , m_count(count)
        , m_routeName(std::move(routeName))
    {
    }

    Kind m_kind;
    qint64 m_count;
    QString m_routeName;
};

size_t qHash(const AnalysisHintKey& key, size_t seed = 0);

} // namespace wl
