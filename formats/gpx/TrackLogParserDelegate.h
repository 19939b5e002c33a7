#pragma once

#include "formats/gpx/GPXEventReader.h"
#include "model/TrackLogSession.h"
#include "platform/GuardedFileRead.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace wl {

// Reads the navigator's track log (GPX/CurrentTrackLog.gpx) into ride sessions: one per
// track, with its points (cumulative distance along the ride, speed and course from the
// TrackPointExtension, lean, acceleration and millisecond stamp from the
// TrackMotoExtension), start and end time, distance, duration and extremes. Elements are
// matched by their local name, so any prefix (or none) is accepted.
//
// A parse is one streaming pass on the calling thread: points are kept as their end tags
// arrive, each with its distance along the ride (the leg from the point before added to
// that point's distance). It throws TrackLogParserError when the file is
// not well-formed XML and then returns no session at all. Values that cannot be read
// never fail the parse; they are left out (a point without a readable position is dropped).
class TrackLogParserDelegate : private GPXEventHandler {
public:
    static QList<TrackLogSession> parse(const QByteArray& data);
    static QList<TrackLogSession> parse(QIODevice& device);

    // The same parse on the shared thread pool, for callers on the GUI thread.
    static QCoro::Task<QList<TrackLogSession>> parseConcurrently(QByteArray data);
    // Streams a local file through the parse on the shared thread pool, so a large log is
    // never held in memory whole. A link is followed only to a file inside `file`'s folder
    // (the volume's root for a navigator's log). Throws GPXFileReadError when the file cannot
    // be read.
    static QCoro::Task<QList<TrackLogSession>> readFile(GuardedPath file);

    // Top speed, deepest lean to each side and highest and lowest elevation, each with the
    // index of the first point that reached it; absent where no point has the value.
    static TrackLogStatistics computeStatistics(const QList<TrackLogPoint>& points);

private:
    TrackLogParserDelegate() = default;

    QList<TrackLogSession> run(QIODevice& device);

    void startTag(QStringView name, const GPXAttributes& attributes) override;
    void characters(QStringView text) override;
    // startTag() begins each element's text afresh.
    bool usesTextBeforeStartTags() const override { return false; }
    // Most texts are never read (those of elements other than the few below): they are
    // kept as the parser's bytes and converted only when read.
    bool takesUtf8Text() const override { return true; }
    // Gathered in m_currentText.
    bool takesLongTextInChunks() const override { return true; }
    void utf8Characters(QByteArrayView text) override;
    void endElement(QStringView name) override;

    // The text of the element that ends, trimmed, as UTF-16.
    QStringView endingText();

    void finishTrackPoint();
    void finishTrack();

    QList<TrackLogSession> m_sessions;
    // UTF-8.
    std::string m_currentText;
    // endingText(): a short ASCII text widened in place, or any other text converted.
    std::array<char16_t, 64> m_shortText;
    QString m_longText;
    bool m_insideTrack = false;
    std::optional<QString> m_trackName;
    // The points of the track being read; they become the session's list as they are.
    QList<TrackLogPoint> m_trackPoints;
    // The last point of a track that ended inside the track being read, which a nested
    // track's end leaves behind: the distance goes on from there.
    std::optional<TrackLogPoint> m_lastPoint;
    // The points of the track read last, to make room for as many in the next.
    qsizetype m_previousTrackSize = 0;
    bool m_insideTrackSegment = false;
    bool m_insideTrackPoint = false;
    std::optional<double> m_trkptLat, m_trkptLon, m_trkptEle;
    std::optional<QDateTime> m_trkptTime;
    std::optional<double> m_trkptCourse, m_trkptSpeed, m_trkptLean, m_trkptAccel;
    std::optional<qint64> m_trkptTimestampMs;
    bool m_insideExtensions = false;
    bool m_insideTrackPointExtension = false;
    bool m_insideTrackMotoExtension = false;
};

} // namespace wl
