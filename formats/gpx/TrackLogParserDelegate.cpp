#include "formats/gpx/TrackLogParserDelegate.h"

#include "formats/gpx/GPXDialect.h"
#include "formats/gpx/GPXFileReadError.h"
#include "formats/gpx/GPXImportParserError.h"
#include "formats/gpx/GPXTime.h"
#include "formats/gpx/GeodesicDistance.h"
#include "formats/gpx/TrackLogParserError.h"
#include "platform/CLocale.h"
#include "platform/ConcurrentTask.h"
#include "platform/LargeList.h"

#include <QBuffer>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <system_error>
#include <thread>
#include <utility>

namespace wl {

QList<TrackLogSession> TrackLogParserDelegate::parse(const QByteArray& data)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    return parse(buffer);
}

QList<TrackLogSession> TrackLogParserDelegate::parse(QIODevice& device)
{
    TrackLogParserDelegate delegate;
    return delegate.run(device);
}

QList<TrackLogSession> TrackLogParserDelegate::run(QIODevice& device)
{
    try {
        GPXEventReader::readAlongside(device, *this);
    } catch (const GPXImportParserError& e) {
        throw TrackLogParserError::parsingFailed(e.reason());
    }
    return std::move(m_sessions);
}

QCoro::Task<QList<TrackLogSession>> TrackLogParserDelegate::parseConcurrently(QByteArray data)
{
    // Named before it is awaited: GCC 12 destroys a closure written inside the co_await
    // expression twice.
    auto job = [data = std::move(data)] { return parse(data); };
    co_return co_await runConcurrently(std::move(job));
}

QCoro::Task<QList<TrackLogSession>> TrackLogParserDelegate::readFile(QString filePath)
{
    auto job = [filePath = std::move(filePath)] {
        QFile file(filePath);
        if (!file.open(QIODevice::ReadOnly))
            throw GPXFileReadError(filePath, file.errorString());
        try {
            return parse(file);
        } catch (const TrackLogParserError&) {
            // A read failure part-way looks like a truncated document to the XML reader;
            // the file's own error says what really happened.
            if (file.error() != QFileDevice::NoError)
                throw GPXFileReadError(filePath, file.errorString());
            throw;
        }
    };
    co_return co_await runConcurrently(std::move(job));
}

void TrackLogParserDelegate::startTag(QStringView qualifiedName, const GPXAttributes& attributes)
{
    m_currentText.truncate(0);
    const QStringView name = gpx::localName(qualifiedName);
    if (name == u"trkpt") {
        if (!m_insideTrackSegment)
            return;
        m_insideTrackPoint = true;
        m_trkptLat = gpx::latitudeAttribute(attributes);
        m_trkptLon = gpx::longitudeAttribute(attributes);
        m_trkptEle.reset();
        m_trkptTime.reset();
        m_trkptCourse.reset();
        m_trkptSpeed.reset();
        m_trkptLean.reset();
        m_trkptAccel.reset();
        m_trkptTimestampMs.reset();
    } else if (name == u"extensions") {
        if (m_insideTrackPoint)
            m_insideExtensions = true;
    } else if (name == u"TrackPointExtension") {
        if (m_insideExtensions)
            m_insideTrackPointExtension = true;
    } else if (name == u"TrackMotoExtension") {
        if (m_insideExtensions)
            m_insideTrackMotoExtension = true;
    } else if (name == u"trkseg") {
        m_insideTrackSegment = true;
    } else if (name == u"trk") {
        m_insideTrack = true;
        m_trackName.reset();
        m_trackPoints.clear();
        m_lastPoint.reset();
    }
}

void TrackLogParserDelegate::characters(QStringView text)
{
    m_currentText += text;
}

void TrackLogParserDelegate::endElement(QStringView qualifiedName)
{
    const QStringView name = gpx::localName(qualifiedName);
    const QStringView text = gpx::trimmed(m_currentText);
    const bool inPointBody = m_insideTrackPoint && !m_insideExtensions;
    if (name == u"trkpt") {
        if (m_insideTrackPoint) {
            finishTrackPoint();
            m_insideTrackPoint = false;
        }
    } else if (name == u"ele") {
        if (inPointBody)
            m_trkptEle = gpx::number(text);
    } else if (name == u"time") {
        if (inPointBody)
            m_trkptTime = parseGPXTime(text);
    } else if (name == u"speed") {
        if (m_insideTrackPointExtension)
            m_trkptSpeed = gpx::number(text);
    } else if (name == u"course") {
        if (m_insideTrackPointExtension)
            m_trkptCourse = gpx::number(text);
    } else if (name == u"lean") {
        if (m_insideTrackMotoExtension)
            m_trkptLean = gpx::number(text);
    } else if (name == u"accel") {
        if (m_insideTrackMotoExtension)
            m_trkptAccel = gpx::number(text);
    } else if (name == u"timestamp_ms") {
        if (m_insideTrackMotoExtension)
            m_trkptTimestampMs = parseInt64(text);
    } else if (name == u"extensions") {
        m_insideExtensions = false;
    } else if (name == u"TrackPointExtension") {
        m_insideTrackPointExtension = false;
    } else if (name == u"TrackMotoExtension") {
        m_insideTrackMotoExtension = false;
    } else if (name == u"name") {
        if (m_insideTrack && !m_insideTrackPoint)
            m_trackName = text.isEmpty() ? std::nullopt : std::optional<QString>(text.toString());
    } else if (name == u"trkseg") {
        m_insideTrackSegment = false;
    } else if (name == u"trk") {
        finishTrack();
        m_insideTrack = false;
    }
}

void TrackLogParserDelegate::finishTrackPoint()
{
    if (!m_trkptLat || !m_trkptLon)
        return;
    const Coordinate coordinate { *m_trkptLat, *m_trkptLon };

    std::optional<QDateTime> timestamp = m_trkptTime;
    if (timestamp && m_trkptTimestampMs) {
        // The millisecond part refines the whole-second time. A value so large that the sum
        // leaves the 64-bit millisecond range cannot be a time at all and is not added.
        qint64 sum = 0;
        if (!__builtin_add_overflow(timestamp->toMSecsSinceEpoch(), *m_trkptTimestampMs, &sum))
            timestamp = QDateTime::fromMSecsSinceEpoch(sum, Qt::UTC);
    }

    // The distance along the ride is filled in when the track ends (see finishTrack).
    appendToLargeList(m_trackPoints,
        TrackLogPoint { coordinate, m_trkptEle, std::move(timestamp), 0, m_trkptCourse, m_trkptSpeed, m_trkptLean,
            m_trkptAccel, m_trkptTimestampMs });
}

namespace {

// Each point's distance from the first point along the legs between them. The geodesic of
// every leg is most of the work of a large log; the legs do not depend on one another, so
// a long track has them computed on several threads. The sum then runs from the first leg
// to the last as before, so the distances are the same to the last bit.
// `before` is the point the ride went on from, if any.
void fillDistancesFromStart(QList<TrackLogPoint>& list, const std::optional<TrackLogPoint>& before)
{
    const std::size_t count = std::size_t(list.size());
    TrackLogPoint* points = list.data();
    auto legs = [points](std::size_t begin, std::size_t end) {
        for (std::size_t i = std::max<std::size_t>(begin, 1); i < end; ++i)
            points[i].distanceFromStart = geodesicDistance(points[i - 1].coordinate, points[i].coordinate);
    };
    // A leg costs about a microsecond, a thread some tens: a few thousand legs are worth one.
    constexpr std::size_t legsPerThread = 4 * 1024;
    const std::size_t threads = std::clamp<std::size_t>(
        std::min<std::size_t>(std::thread::hardware_concurrency(), count / legsPerThread), 1, 8);
    if (threads == 1) {
        legs(0, count);
    } else {
        std::vector<std::thread> helpers;
        helpers.reserve(threads - 1);
        const std::size_t share = (count + threads - 1) / threads;
        try {
            for (std::size_t t = 1; t < threads; ++t)
                helpers.emplace_back(legs, std::min(count, t * share), std::min(count, (t + 1) * share));
        } catch (const std::system_error&) {
            // No thread to be had: the threads that did start and this one do the rest.
            for (std::size_t t = helpers.size() + 1; t < threads; ++t)
                legs(std::min(count, t * share), std::min(count, (t + 1) * share));
        }
        legs(0, std::min(count, share));
        for (std::thread& helper : helpers)
            helper.join();
    }
    double total = 0;
    points[0].distanceFromStart = 0;
    if (before) {
        total = before->distanceFromStart + geodesicDistance(before->coordinate, points[0].coordinate);
        points[0].distanceFromStart = total;
    }
    for (std::size_t i = 1; i < count; ++i) {
        total += points[i].distanceFromStart;
        points[i].distanceFromStart = total;
    }
}

} // namespace

void TrackLogParserDelegate::finishTrack()
{
    if (m_trackPoints.empty())
        return;
    fillDistancesFromStart(m_trackPoints, m_lastPoint);
    m_lastPoint = m_trackPoints.back();
    TrackLogSession session;
    session.name = m_trackName;
    session.startDate = m_trackPoints.front().timestamp;
    session.endDate = m_trackPoints.back().timestamp;
    session.totalDistance = m_trackPoints.back().distanceFromStart;
    if (session.startDate && session.endDate)
        session.duration = double(session.startDate->msecsTo(*session.endDate)) / 1000.0;
    // The room the doubling list did not use is left as it is: it was never written, so it
    // takes no memory, and squeezing would copy every point into a new block.
    session.points = std::exchange(m_trackPoints, {});
    session.statistics = computeStatistics(session.points);
    m_sessions.append(std::move(session));
}

namespace {
// A value that is not a number would win the first comparison and then never lose one.
bool usable(const std::optional<double>& value)
{
    return value && !std::isnan(*value);
}
} // namespace

TrackLogStatistics TrackLogParserDelegate::computeStatistics(const QList<TrackLogPoint>& points)
{
    TrackLogStatistics s;
    for (qsizetype i = 0; i < points.size(); ++i) {
        const TrackLogPoint& p = points[i];
        if (usable(p.speed) && (!s.maxSpeed || *p.speed > *s.maxSpeed)) {
            s.maxSpeed = p.speed;
            s.maxSpeedPointIndex = i;
        }
        if (usable(p.lean)) {
            if (*p.lean < 0 && (!s.maxLeanLeft || *p.lean < *s.maxLeanLeft)) {
                s.maxLeanLeft = p.lean;
                s.maxLeanLeftPointIndex = i;
            } else if (*p.lean > 0 && (!s.maxLeanRight || *p.lean > *s.maxLeanRight)) {
                s.maxLeanRight = p.lean;
                s.maxLeanRightPointIndex = i;
            }
        }
        if (usable(p.elevation)) {
            if (!s.highestElevation || *p.elevation > *s.highestElevation) {
                s.highestElevation = p.elevation;
                s.highestElevationPointIndex = i;
            }
            if (!s.lowestElevation || *p.elevation < *s.lowestElevation) {
                s.lowestElevation = p.elevation;
                s.lowestElevationPointIndex = i;
            }
        }
    }
    return s;
}

} // namespace wl
