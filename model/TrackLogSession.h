#pragma once

#include "model/Coordinate.h"
#include "model/RawEnum.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace wl {

// One recorded fix with the motorcycle data the navigator adds to it.
struct TrackLogPoint {
    Coordinate coordinate;
    std::optional<double> elevation; // metres
    std::optional<QDateTime> timestamp;
    double distanceFromStart = 0; // metres along the session
    std::optional<double> course; // degrees
    std::optional<double> speed; // metres per second
    std::optional<double> lean; // degrees, negative to the left
    std::optional<double> accel;
    std::optional<qint64> timestampMs; // the navigator's millisecond timestamp

    friend bool operator==(const TrackLogPoint&, const TrackLogPoint&) = default;
};

} // namespace wl

// Every member moves by its bytes (Qt's times do, and so do optionals of them), so a
// growing list of a long ride's points is reallocated in place instead of being moved
// point by point into fresh memory.
Q_DECLARE_TYPEINFO(wl::TrackLogPoint, Q_RELOCATABLE_TYPE);

namespace wl {

// The extremes of a session, each with the index of the point where it occurred.
struct TrackLogStatistics {
    std::optional<double> maxSpeed; // metres per second
    std::optional<qint64> maxSpeedPointIndex;
    std::optional<double> maxLeanLeft; // negative degrees
    std::optional<qint64> maxLeanLeftPointIndex;
    std::optional<double> maxLeanRight; // positive degrees
    std::optional<qint64> maxLeanRightPointIndex;
    std::optional<double> highestElevation;
    std::optional<qint64> highestElevationPointIndex;
    std::optional<double> lowestElevation;
    std::optional<qint64> lowestElevationPointIndex;

    friend bool operator==(const TrackLogStatistics&, const TrackLogStatistics&) = default;
};

enum class TrackLogAnnotationType { maxSpeed, maxLeanLeft, maxLeanRight, highestElevation, lowestElevation };

template <> struct RawEnumTraits<TrackLogAnnotationType> {
    static constexpr std::array<std::pair<TrackLogAnnotationType, const char16_t*>, 5> cases { {
        { TrackLogAnnotationType::maxSpeed, u"maxSpeed" },
        { TrackLogAnnotationType::maxLeanLeft, u"maxLeanLeft" },
        { TrackLogAnnotationType::maxLeanRight, u"maxLeanRight" },
        { TrackLogAnnotationType::highestElevation, u"highestElevation" },
        { TrackLogAnnotationType::lowestElevation, u"lowestElevation" },
    } };
};

inline QString id(TrackLogAnnotationType type)
{
    return rawValue(type);
}

inline size_t qHash(TrackLogAnnotationType type, size_t seed = 0)
{
    return rawValueHash(type, seed);
}

// A labelled extreme pinned on the map; its type is its identity.
struct TrackLogAnnotation {
    TrackLogAnnotationType id;
    Coordinate coordinate;
    QString value;
    qint64 pointIndex = 0;

    friend bool operator==(const TrackLogAnnotation&, const TrackLogAnnotation&) = default;
};

// The position the map marks while the user scrubs along a profile.
struct TrackLogPositionMarker {
    Coordinate coordinate;
    std::optional<double> course;

    friend bool operator==(const TrackLogPositionMarker&, const TrackLogPositionMarker&) = default;
};

// The labelled extremes of a list of points, in the order max speed, strongest lean,
// highest and lowest elevation; a statistic whose index is missing or outside the
// points adds nothing. Explore tracks are labelled by the same rules.
QList<TrackLogAnnotation> trackLogAnnotations(const TrackLogStatistics& statistics, const QList<TrackLogPoint>& points);

// One recorded session of a track log. Identity is `id`, drawn fresh when read.
struct TrackLogSession {
    QUuid id = QUuid::createUuid();
    std::optional<QString> name;
    std::optional<QDateTime> startDate;
    std::optional<QDateTime> endDate;
    double totalDistance = 0; // metres
    std::optional<double> duration; // seconds
    QList<TrackLogPoint> points; // distanceFromStart never decreases along the list
    TrackLogStatistics statistics;

    friend bool operator==(const TrackLogSession& a, const TrackLogSession& b) { return a.id == b.id; }

    // The point nearest to a distance along the session (the later one on a tie); nothing
    // for a session without points. A binary search: it is asked at every scrubber move.
    std::optional<TrackLogPoint> point(double atDistance) const;

    QList<TrackLogAnnotation> annotations() const { return trackLogAnnotations(statistics, points); }
};

inline size_t qHash(const TrackLogSession& session, size_t seed = 0)
{
    return qHash(session.id, seed);
}

} // namespace wl
