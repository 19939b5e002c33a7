#pragma once

#include "formats/gpx/GPXEventReader.h"
#include "model/TrackLogSession.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

namespace wl {

// Reads the navigator's track log (GPX/CurrentTrackLog.gpx) into ride sessions: one per
// track, with its points (cumulative distance along the ride, speed and course from the
// TrackPointExtension, lean, acceleration and millisecond stamp from the
// TrackMotoExtension), start and end time, distance, duration and extremes. Elements are
// matched by their local name, so any prefix (or none) is accepted.
//
// A parse is one streaming pass: points are kept as their end tags arrive and the
// distance is carried from point to point. It throws TrackLogParserError when the file is
// not well-formed XML and then returns no session at all. Values that cannot be read
// never fail the parse; they are left out (a point without a readable position is dropped).
class TrackLogParserDelegate : private GPXEventHandler {
public:
    static QList<TrackLogSession> parse(const QByteArray& data);
    static QList<TrackLogSession> parse(QIODevice& device);

    // The same parse on the shared thread pool, for callers on the GUI thread.
    static QCoro::Task<QList<TrackLogSession>> parseConcurrently(QByteArray data);
    // Streams a local file through the parse on the shared thread pool, so a large log is
    // never held in memory whole. Throws GPXFileReadError when the file cannot be read.
    static QCoro::Task<QList<TrackLogSession>> readFile(QString filePath);

    // Top speed, deepest lean to each side and highest and lowest elevation, each with the
    // index of the first point that reached it; absent where no point has the value.
    static TrackLogStatistics computeStatistics(const QList<TrackLogPoint>& points);

private:
    TrackLogParserDelegate() = default;

    QList<TrackLogSession> run(QIODevice& device);

    void startElement(QStringView name, const QXmlStreamAttributes& attributes) override;
    void characters(QStringView text) override;
    void endElement(QStringView name) override;

    void finishTrackPoint();
    void finishTrack();

    QList<TrackLogSession> m_sessions;
    QString m_currentText;
    bool m_insideTrack = false;
    std::optional<QString> m_trackName;
    // The points of the track being read. A vector kept across tracks, so its capacity
    // is reused and each point is moved only once more, into the session's list.
    std::vector<TrackLogPoint> m_trackPoints;
    bool m_insideTrackSegment = false;
    bool m_insideTrackPoint = false;
    std::optional<double> m_trkptLat, m_trkptLon, m_trkptEle;
    std::optional<QDateTime> m_trkptTime;
    std::optional<double> m_trkptCourse, m_trkptSpeed, m_trkptLean, m_trkptAccel;
    std::optional<qint64> m_trkptTimestampMs;
    bool m_insideExtensions = false;
    bool m_insideTrackPointExtension = false;
    bool m_insideTrackMotoExtension = false;
    std::optional<Coordinate> m_previousCoordinate;
    double m_cumulativeDistance = 0;
};

} // namespace wl
