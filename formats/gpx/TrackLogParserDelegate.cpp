#include "formats/gpx/TrackLogParserDelegate.h"

#include "formats/gpx/GPXDialect.h"
#include "formats/gpx/GPXFileLimits.h"
#include "formats/gpx/GPXFileReadError.h"
#include "formats/gpx/GPXImportParserError.h"
#include "formats/gpx/GPXTime.h"
#include "formats/gpx/GeodesicDistance.h"
#include "formats/gpx/TrackLogParserError.h"
#include "platform/CLocale.h"
#include "platform/ApplicationEnd.h"
#include "platform/ConcurrentTask.h"
#include "platform/GuardedFileRead.h"

#include <QBuffer>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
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
        GPXEventReader::readDocument(device, *this);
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

QCoro::Task<QList<TrackLogSession>> TrackLogParserDelegate::readFile(GuardedPath file)
{
    auto job = [file = std::move(file)] {
        const QString& filePath = file.path;
        // No one waits for a log once the application ends.
        const EndableRead endable;
        // A navigator's log may still be growing: it is read up to the GPX files' limit only.
        GuardedFileStream stream(maxGPXFileSize);
        if (const std::optional<QString> refusal = stream.openFile(file))
            throw GPXFileReadError(filePath, *refusal);
        try {
            return parse(stream);
        } catch (const TrackLogParserError&) {
            // A read failure part-way looks like a truncated document to the XML reader;
            // the stream says what really happened.
            if (stream.refusal())
                throw GPXFileReadError(filePath, *stream.refusal());
            throw;
        }
    };
    co_return co_await runConcurrently(std::move(job));
}

namespace {

// Whether an element's local name is this one. Every element is matched against several
// names: compared inline, a name of another length costs one comparison.
template <std::size_t size> bool is(QStringView name, const char16_t (&wanted)[size])
{
    return name.size() == qsizetype(size - 1) && std::memcmp(name.utf16(), wanted, (size - 1) * sizeof(char16_t)) == 0;
}

} // namespace

void TrackLogParserDelegate::startTag(QStringView qualifiedName, const GPXAttributes& attributes)
{
    m_currentText.clear();
    // GPX's own elements come without a prefix (GPXEventReader::readDocument); extension
    // elements count by their local name, whatever namespace holds them.
    const QStringView name = gpx::localName(qualifiedName);
    const bool gpxElement = name.size() == qualifiedName.size();
    if (gpxElement && is(name, u"trkpt")) {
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
    } else if (gpxElement && is(name, u"extensions")) {
        if (m_insideTrackPoint)
            m_insideExtensions = true;
    } else if (is(name, u"TrackPointExtension")) {
        if (m_insideExtensions)
            m_insideTrackPointExtension = true;
    } else if (is(name, u"TrackMotoExtension")) {
        if (m_insideExtensions)
            m_insideTrackMotoExtension = true;
    } else if (gpxElement && is(name, u"trkseg")) {
        m_insideTrackSegment = true;
    } else if (gpxElement && is(name, u"trk")) {
        m_insideTrack = true;
        m_trackName.reset();
        // Points left from a track that did not end (one inside another) are dropped.
        m_trackPoints.clear();
        // A log's tracks are mostly of a length: room for as many points as the track
        // before saves growing the list (a copy of every point so far) midway. A track
        // much shorter gives the room back when it ends.
        m_trackPoints.reserve(m_previousTrackSize);
        m_lastPoint.reset();
    }
}

void TrackLogParserDelegate::characters(QStringView text)
{
    const QByteArray utf8 = text.toUtf8();
    utf8Characters(utf8);
}

void TrackLogParserDelegate::utf8Characters(QByteArrayView text)
{
    // Texts are read trimmed: the blanks in front of one (or between elements) are not kept.
    if (m_currentText.empty())
        text = gpx::withoutLeadingBlanks(text);
    m_currentText.append(text.data(), std::size_t(text.size()));
}

QStringView TrackLogParserDelegate::endingText()
{
    const std::size_t size = m_currentText.size();
    if (size <= m_shortText.size()) {
        quint8 bits = 0;
        for (std::size_t i = 0; i < size; ++i) {
            const auto byte = quint8(m_currentText[i]);
            bits |= byte;
            m_shortText[i] = char16_t(byte);
        }
        if (bits < 0x80)
            return gpx::trimmed(QStringView(m_shortText.data(), qsizetype(size)));
    }
    m_longText = QString::fromUtf8(m_currentText.data(), qsizetype(size));
    return gpx::trimmed(m_longText);
}

void TrackLogParserDelegate::endElement(QStringView qualifiedName)
{
    const QStringView name = gpx::localName(qualifiedName);
    const bool gpxElement = name.size() == qualifiedName.size();
    const bool inPointBody = m_insideTrackPoint && !m_insideExtensions;
    if (gpxElement && is(name, u"trkpt")) {
        if (m_insideTrackPoint) {
            finishTrackPoint();
            m_insideTrackPoint = false;
        }
    } else if (gpxElement && is(name, u"ele")) {
        if (inPointBody)
            m_trkptEle = gpx::number(endingText());
    } else if (gpxElement && is(name, u"time")) {
        if (inPointBody)
            m_trkptTime = parseGPXTime(endingText());
    } else if (is(name, u"speed")) {
        if (m_insideTrackPointExtension)
            m_trkptSpeed = gpx::number(endingText());
    } else if (is(name, u"course")) {
        if (m_insideTrackPointExtension)
            m_trkptCourse = gpx::number(endingText());
    } else if (is(name, u"lean")) {
        if (m_insideTrackMotoExtension)
            m_trkptLean = gpx::number(endingText());
    } else if (is(name, u"accel")) {
        if (m_insideTrackMotoExtension)
            m_trkptAccel = gpx::number(endingText());
    } else if (is(name, u"timestamp_ms")) {
        if (m_insideTrackMotoExtension)
            m_trkptTimestampMs = parseInt64(endingText());
    } else if (gpxElement && is(name, u"extensions")) {
        m_insideExtensions = false;
    } else if (is(name, u"TrackPointExtension")) {
        m_insideTrackPointExtension = false;
    } else if (is(name, u"TrackMotoExtension")) {
        m_insideTrackMotoExtension = false;
    } else if (gpxElement && is(name, u"name")) {
        if (m_insideTrack && !m_insideTrackPoint) {
            const QStringView text = endingText();
            m_trackName = text.isEmpty() ? std::nullopt : std::optional<QString>(text.toString());
        }
    } else if (gpxElement && is(name, u"trkseg")) {
        m_insideTrackSegment = false;
    } else if (gpxElement && is(name, u"trk")) {
        finishTrack();
        m_insideTrack = false;
    }
    // What follows an end tag is no text of the element that ended.
    m_currentText.clear();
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

    // The distance along the ride goes on from the point before in this track, or for
    // the track's first point from the last point of a track that ended inside it.
    double distance = 0;
    if (!m_trackPoints.isEmpty()) {
        const TrackLogPoint& before = m_trackPoints.back();
        distance = before.distanceFromStart + geodesicDistance(before.coordinate, coordinate);
    } else if (m_lastPoint) {
        distance = m_lastPoint->distanceFromStart + geodesicDistance(m_lastPoint->coordinate, coordinate);
    }
    m_trackPoints.emplaceBack(TrackLogPoint { coordinate, m_trkptEle, std::move(timestamp), distance, m_trkptCourse,
        m_trkptSpeed, m_trkptLean, m_trkptAccel, m_trkptTimestampMs });
}

void TrackLogParserDelegate::finishTrack()
{
    if (m_trackPoints.empty())
        return;
    m_lastPoint = m_trackPoints.back();
    m_previousTrackSize = m_trackPoints.size();
    // A list that uses less than half its room (a track much shorter than the one before)
    // moves to a block of its own size.
    if (m_trackPoints.size() < m_trackPoints.capacity() / 2)
        m_trackPoints.squeeze();
    TrackLogSession session;
    session.name = m_trackName;
    session.startDate = m_trackPoints.front().timestamp;
    session.endDate = m_trackPoints.back().timestamp;
    session.totalDistance = m_trackPoints.back().distanceFromStart;
    if (session.startDate && session.endDate)
        session.duration = double(session.startDate->msecsTo(*session.endDate)) / 1000.0;
    // Otherwise the room the list did not use is left as it is: squeezing would copy every
    // point into a new block.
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
